#pragma once

#include "platform/base/WinTypes.h"

#include <QByteArray>
#include <QHash>
#include <QString>

// A program's string table in one language, from the program folder:
//   strings/<program>/<lcid>.tsv
// UTF-8, one text per line: the decimal id, a TAB, the text, in which \n, \r, \t and \\ stand
// for a line feed, a carriage return, a tab and a backslash (any other backslash is kept as it
// stands). Empty lines and lines starting with '#' are skipped, and so are malformed lines;
// a later line with the same id wins. Ids missing from the language's table come from the
// 1033 table.
class CStringTable
{
public:
    // False when neither the language's table nor the 1033 table could be read.
    bool Load(const QString &programFolder, const QString &program, int lcid);
    // Adds the lines of one table to this one; returns how many lines were taken.
    int Parse(const QByteArray &tsv);

    // The text, or an empty string when the id is unknown (as loading a missing string gives).
    QString Get(UINT id) const { return m_texts.value(id); }
    bool Contains(UINT id) const { return m_texts.contains(id); }
    int Count() const { return int(m_texts.size()); }
    const QHash<UINT, QString> &Texts() const { return m_texts; }

    static QString Unescape(QStringView text);

private:
    QHash<UINT, QString> m_texts;
};

// The tables of the running program, loaded once at start-up: its own and the one that every
// program shares ("Shared", the captions among others). The program folder is the caller's.
// When a QCoreApplication runs, the dialog texts written as tr() follow the language too:
// a CTableTranslator over the program's own, the shared and the shared libraries' tables
// replaces the one a former call installed (none for 1033). Call it from the GUI thread.
bool LoadAppStrings(const QString &programFolder, const QString &program, int lcid);
// From the program's own table.
QString LoadString(UINT id);
// From the program's own 1033 table, whatever the language: the English text of an id.
QString LoadEnglishString(UINT id);
// From the shared table.
QString SharedString(UINT id);
