#pragma once

#include "platform/ui/StringTable.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QTranslator>

// Dialog, menu and control labels are written in the code as tr() in English and stand with
// an id of their own in the program's 1033 table. This translator finds a label's English text
// among the 1033 texts and answers with the same id's text of the user's language, so that the
// string tables are the one place every text of a language lives. A text it does not know, or
// one the language does not change, is left to Qt, which shows the English.
class CTableTranslator : public QTranslator
{
public:
    // The ids of the texts written as tr() in the code start here, clear of the system's own.
    static constexpr UINT kFirstDialogId = 100000;

    // Adds one program's tables: its 1033 table and its table in the language (read with
    // CStringTable::Load, so with 1033 under it). The first table to know an English text wins.
    void AddProgram(const CStringTable &english, const CStringTable &language);

    bool isEmpty() const override { return m_texts.isEmpty(); }
    QString translate(const char *context,
                      const char *sourceText,
                      const char *disambiguation = nullptr,
                      int n = -1) const override;

private:
    QHash<QString, QString> m_texts; // the English text -> the language's text
    QSet<QString> m_taken;           // the English texts decided, translated or not
};
