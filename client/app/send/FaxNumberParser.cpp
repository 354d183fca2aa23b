#include "FaxNumberParser.h"

#include <QStringList>

namespace {

// The words that stand for a pause, in the order they are replaced: a word that contains
// another comes first ("转分机" before "分机" before "转", "ＥＸＴ" before "ext").
const QStringList &PauseWords()
{
    static const QStringList words = [] {
        const QStringList listed = {u"转"_qs,
                                    u"分机"_qs,
                                    u"转分机"_qs,
                                    u"ext"_qs,
                                    u"ＥＸＴ"_qs,
                                    u"（"_qs,
                                    u"［"_qs,
                                    u"("_qs,
                                    u"["_qs,
                                    u"-"_qs,
                                    u"－"_qs,
                                    u"+"_qs,
                                    u"＋"_qs,
                                    u"、"_qs};
        QStringList reversed;
        for (auto it = listed.crbegin(); it != listed.crend(); ++it)
            reversed << *it;
        return reversed;
    }();
    return words;
}

const QString kPause = u",,,,"_qs;
const QString kDialChars = u"1234567890,*#"_qs;
const QString kWideDialChars = u"１２３４５６７８９０，＊＃"_qs;
const QString kDropped = u" \u3000.）］)]"_qs;

// Lower-cases ASCII letters only, so that full-width capitals stay as they are and every
// character keeps its position.
QString AsciiLower(QString text)
{
    for (QChar &c : text) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return text;
}

QString TrimLeft(const QString &text, QStringView chars)
{
    qsizetype i = 0;
    while (i < text.size() && chars.contains(text[i]))
        ++i;
    return text.mid(i);
}

QString TrimRight(const QString &text, QStringView chars)
{
    qsizetype n = text.size();
    while (n > 0 && chars.contains(text[n - 1]))
        --n;
    return text.left(n);
}

} // namespace

QString NormalizeFaxNumber(const QString &number)
{
    if (number.isEmpty())
        return QString();

    // Validation on a lower-cased copy: once the words and the dial characters are gone,
    // nothing may remain. A word becomes a comma here, as it becomes pauses in the result:
    // removing it would join its neighbours ("分(机") into a word the result never replaces.
    QString check = AsciiLower(number);
    for (const QString &word : PauseWords())
        check.replace(word, u","_qs);
    bool digit = false;
    for (QChar c : std::as_const(check)) {
        if (c.isDigit() && (c.unicode() < 0x80 || kWideDialChars.contains(c)))
            digit = true;
        if (!kDialChars.contains(c) && !kWideDialChars.contains(c) && !kDropped.contains(c))
            return QString();
    }
    // A "number" of words and punctuation alone would dial nothing but pauses.
    if (!digit)
        return QString();

    // The words are found in the lower-cased text, so "EXT" is replaced as "ext" is; the
    // lower-cased copy keeps every position of the text.
    QString result = TrimLeft(number, u"(（+＋");
    QString lower = AsciiLower(result);
    for (const QString &word : PauseWords()) {
        qsizetype at = 0;
        while ((at = lower.indexOf(word, at)) >= 0) {
            result.replace(at, word.size(), kPause);
            lower.replace(at, word.size(), kPause);
            at += kPause.size();
        }
    }
    QString out;
    out.reserve(result.size());
    for (QChar c : std::as_const(result)) {
        const qsizetype wide = kWideDialChars.indexOf(c);
        if (wide >= 0)
            out += kDialChars[wide];
        else if (!kDropped.contains(c))
            out += c;
    }
    return out;
}

bool CheckFaxNumber(QString &input, QString *receiver, QString *phone)
{
    input = TrimLeft(input, u" \u3000;；");
    if (input.isEmpty())
        return false;

    qsizetype cut = -1;
    for (qsizetype i = 0; i < input.size() && cut < 0; ++i) {
        if (input[i] == u';' || input[i] == u'；')
            cut = i;
    }
    QString entry;
    if (cut < 0) {
        entry = input;
        input.clear();
    } else {
        entry = input.left(cut);
        input = input.mid(cut + 1);
    }

    QString name;
    QString number = entry;
    qsizetype open = -1;
    for (qsizetype i = 0; i < entry.size() && open < 0; ++i) {
        if (entry[i] == u'<' || entry[i] == u'《' || entry[i] == u'〈')
            open = i;
    }
    if (open > 0) {
        name = TrimRight(TrimLeft(entry.left(open), u" \u3000"), u" \u3000");
        number = entry.mid(open + 1);
    }
    number = TrimRight(TrimLeft(number, u" \u3000<《〈"), u">》〉 \u3000");

    const QString normalized = NormalizeFaxNumber(number);
    if (normalized.isEmpty() || normalized.size() > kMaxRecipientField)
        return false;
    if (receiver)
        *receiver = name.left(kMaxRecipientField);
    if (phone)
        *phone = normalized;
    return true;
}
