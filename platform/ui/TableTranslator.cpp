#include "TableTranslator.h"

#include <algorithm>

void CTableTranslator::AddProgram(const CStringTable &english, const CStringTable &language)
{
    // One English text can stand under several ids with different translations ("Normal" the
    // toolbar's title and the priority): the dialog texts, kept for tr() from kFirstDialogId
    // on, come first, then the others from the lowest id, so the choice never depends on the
    // order of a hash.
    QList<UINT> ids = english.Texts().keys();
    std::sort(ids.begin(), ids.end(), [](UINT a, UINT b) {
        return (a >= kFirstDialogId) != (b >= kFirstDialogId) ? a >= kFirstDialogId : a < b;
    });
    for (UINT id : ids) {
        const QString text = english.Get(id);
        const QString translated = language.Get(id);
        if (text.isEmpty() || translated.isEmpty() || m_taken.contains(text))
            continue;
        m_taken.insert(text);
        if (translated != text) // Qt shows the English by itself
            m_texts.insert(text, translated);
    }
}

QString CTableTranslator::translate(const char *, const char *sourceText, const char *, int) const
{
    if (!sourceText)
        return QString();
    // Qt takes an empty answer as "not translated" and shows the source text.
    return m_texts.value(QString::fromUtf8(sourceText));
}
