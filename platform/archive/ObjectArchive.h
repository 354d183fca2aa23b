#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

// The binary form in which the class library's archives store counts, strings and objects of
// serialisable classes, as far as the files we read and write use it (string lists and object
// lists of one class). All numbers little-endian.
//
//   count   WORD when below 0xFFFF, else FF FF and a DWORD
//   string  FF FE FF (UTF-16 marker), then the length: a BYTE when below 255, else FF and a
//           WORD when below 0xFFFE, else FF FF FF and a DWORD; then the UTF-16LE units.
//           Without the marker the units are single bytes (read as Latin-1).
//   object  the first of its class: FF FF, the schema WORD, the class name's length WORD and
//           the name in ASCII; the class takes the next map index (from 1) and each object one
//           more. A later object of a known class: WORD 0x8000 | class index. WORD 0 is null.

class CObjectArchiveWriter
{
public:
    void WriteCount(uint32_t count);
    void WriteString(const QString &text);
    // Writes the class tag of one object of class `className`; the object's fields follow.
    void WriteObjectTag(const char *className, uint16_t schema);
    const QByteArray &Data() const { return m_data; }

private:
    void Word(uint16_t v);
    void DWord(uint32_t v);

    QByteArray m_data;
    struct Known
    {
        QByteArray name;
        uint32_t index;
    };
    QList<Known> m_classes;
    uint32_t m_nextIndex = 1;
};

// Reads what the writer writes. Every read is checked against the data's end and against
// sanity limits; after the first failure every later read fails too, so a caller can read a
// whole structure and check Ok() once.
class CObjectArchiveReader
{
public:
    explicit CObjectArchiveReader(QByteArray data)
        : m_data(std::move(data))
    {}

    bool ReadCount(uint32_t *count);
    bool ReadString(QString *text);
    // Reads an object's class tag and checks that it names `className` with `schema`. A null
    // object counts as a failure: the lists we read never hold one.
    bool ReadObjectTag(const char *className, uint16_t schema);

    bool Ok() const { return m_ok; }
    bool AtEnd() const { return m_pos == m_data.size(); }

private:
    bool Bytes(qsizetype n, const char **p);
    bool Byte(uint8_t *v);
    bool Word(uint16_t *v);
    bool DWord(uint32_t *v);
    bool Fail();

    QByteArray m_data;
    qsizetype m_pos = 0;
    bool m_ok = true;
    struct Known
    {
        QByteArray name;
        uint16_t schema;
        uint32_t index;
    };
    QList<Known> m_classes;
    uint32_t m_nextIndex = 1;
};
