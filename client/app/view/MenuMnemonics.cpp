#include "MenuMnemonics.h"

#include <QSet>

namespace {

// The access key a text already has: the character after a single "&"; null when none.
QChar OwnMnemonic(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] == u'&') {
            ++i; // "&&" is a plain ampersand
            continue;
        }
        return text[i + 1];
    }
    return QChar();
}

// A letter the keyboard types with Alt in the menu's language.
bool Typeable(QChar c)
{
    if (!c.isLetterOrNumber())
        return false;
    switch (c.script()) {
    case QChar::Script_Latin:
    case QChar::Script_Cyrillic:
    case QChar::Script_Greek:
    case QChar::Script_Common: // digits
        return true;
    default:
        return false;
    }
}

// Where in the text the access key goes: a free typeable letter that starts a word, else any
// free typeable letter, else (a long menu) its first typeable letter, which the menu then
// shares with another item and cycles through; -1 when the text has no typeable letter.
qsizetype FreeLetter(const QString &text, const QSet<QChar> &used)
{
    qsizetype any = -1;
    qsizetype first = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!Typeable(c))
            continue;
        if (first < 0)
            first = i;
        if (used.contains(c.toUpper()))
            continue;
        const bool wordStart = i == 0 || !text[i - 1].isLetterOrNumber();
        if (wordStart)
            return i;
        if (any < 0)
            any = i;
    }
    return any >= 0 ? any : first;
}

// A text written in a script the keyboard types: no letter of another script ("关于 Orvane" is
// Chinese, whatever name it holds).
bool TypedText(const QString &text)
{
    bool letters = false;
    for (QChar c : text) {
        if (!c.isLetter())
            continue;
        if (!Typeable(c))
            return false;
        letters = true;
    }
    return letters;
}

} // namespace

QStringList CMenuMnemonics::Assign(const QStringList &texts, const QStringList &english)
{
    QSet<QChar> used;
    for (const QString &text : texts) {
        if (const QChar own = OwnMnemonic(text); !own.isNull())
            used.insert(own.toUpper());
    }
    QStringList out;
    out.reserve(texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QString text = texts[i];
        if (text.isEmpty() || !OwnMnemonic(text).isNull()) {
            out << text;
            continue;
        }
        if (TypedText(text)) {
            if (const qsizetype at = FreeLetter(text, used); at >= 0) {
                used.insert(text[at].toUpper());
                text.insert(at, u'&');
            }
        } else {
            const QString base = i < english.size() ? english[i] : QString();
            if (const qsizetype at = FreeLetter(base, used); at >= 0) {
                const QChar key = base[at].toUpper();
                used.insert(key);
                text += u"(&"_qs + key + u')';
            }
        }
        out << text;
    }
    return out;
}
