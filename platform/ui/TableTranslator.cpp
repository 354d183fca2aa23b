#include "TableTranslator.h"

void CTableTranslator::AddProgram(const CStringTable &english, const CStringTable &language)
{
    for (auto it = english.Texts().cbegin(); it != english.Texts().cend(); ++it) {
        const QString translated = language.Get(it.key());
        if (it.value().isEmpty() || translated.isEmpty() || translated == it.value())
            continue;
        if (!m_texts.contains(it.value()))
            m_texts.insert(it.value(), translated);
    }
}

QString CTableTranslator::translate(const char *, const char *sourceText, const char *, int) const
{
    if (!sourceText)
        return QString();
    // Qt takes an empty answer as "not translated" and shows the source text.
    return m_texts.value(QString::fromUtf8(sourceText));
}
