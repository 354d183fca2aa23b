#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// One INI file in memory, as the private-profile functions see it:
// - "[name]" starts a section; "name=value" is a key; a line whose first non-blank character
//   is ';' is a comment; any other line (and everything before the first section) is kept but
//   never matched;
// - section and key names match ignoring case; names and values are trimmed;
// - reading strips one pair of quotes (" or ') around a value;
// - the first section of a name that holds the key answers; a new key goes to the end of the
//   first section of that name, a new section to the end of the file.
// Lines that a change does not touch are written back byte for byte, so comments, other keys and
// even bytes that are not valid UTF-8 survive. A file starting with the UTF-16LE byte-order mark
// is read and written as UTF-16LE; anything else is UTF-8 (a UTF-8 byte-order mark is kept).
class IniDocument
{
public:
    static IniDocument fromBytes(const QByteArray &bytes);
    QByteArray toBytes() const;

    // The trimmed value, quotes stripped; nothing when the section or key is missing (a line
    // without '=' has no value).
    std::optional<QString> value(QStringView section, QStringView key) const;
    // As value(), but without stripping quotes: lets a caller tell "text" from text.
    std::optional<QString> rawValue(QStringView section, QStringView key) const;

    // Writes `value` as it stands. Refuses (false) names or values that would break the line
    // structure: a line break anywhere, an empty key, '=' in a key, ']' in a section, or a key
    // starting with '[' or ';'.
    bool setValue(QStringView section, QStringView key, QStringView value);
    // Removes every line of that key in the first section that has it. False when absent.
    bool removeKey(QStringView section, QStringView key);

    static bool validName(QStringView section, QStringView key);

private:
    enum Kind { Other, Section, Key, Comment };
    struct Line
    {
        Kind kind = Other;
        QString name;   // section or key name, trimmed
        QString value;  // key value, trimmed
        QString text;   // the line without its line end
        QByteArray raw; // the line's bytes as read (UTF-8 files), written back while not dirty
        bool dirty = false;
        int eolKind = 0; // 0 none (last line), 1 "\n", 2 "\r\n"
    };

    // Index of the key's line, or -1.
    qsizetype findKey(QStringView section, QStringView key) const;
    QByteArray encode(const QString &text) const;

    QList<Line> m_lines;
    bool m_utf16 = false;
    bool m_utf8Bom = false;
    int m_eol = 1; // the line end of new lines: the file's first, "\n" for a new file
};
