/*
 * Turns an incoming call into the toast's text, its link text and a web search. Parse splits the
 * message into number and line and has to run first, since BuildText and SearchUrl work from those
 * members. BuildText then looks for the number in the contacts, chooses the link text by the
 * outcome and adds the location found in the prefix books. SearchUrl uses the name and company
 * that BuildText left behind.
 */
#include "CallerInfo.h"

#include "contacts/ContactItem.h"
#include "contacts/ContactList.h"
#include "platform/text/CodePage.h"
#include "platform/text/WFormat.h"
#include "platform/ui/StringTable.h"

#include <QFile>

namespace {

constexpr unsigned IDS_INCOMING_CALL = 51481;
constexpr unsigned IDS_CALLER_NAME = 51482;
constexpr unsigned IDS_VIEW_DETAIL = 51483;
constexpr unsigned IDS_SAVE_CONTACT = 51484;
constexpr unsigned IDS_UNKNOWN_LOCATION = 51485;
constexpr unsigned IDS_CALLER_LOCATION = 51487;
constexpr unsigned IDS_LOCAL_NUMBER = 52544;
constexpr unsigned IDS_CONTACTS_FAILED = 52546;

// The books are a few megabytes at most; anything larger is not one.
constexpr qint64 kMaxBookBytes = 64 * 1024 * 1024;

} // namespace

void CCallerInfo::Parse(const QString &text)
{
    const qsizetype at = text.indexOf(u'@');
    if (at < 0) {
        m_strNumber.clear();
        m_strLine = text;
    } else {
        m_strNumber = text.left(at);
        m_strLine = text.mid(at + 1);
    }
}

QString CCallerInfo::LookupPhoneLocation(const QString &key, const QString &bookPath, int language)
{
    if (key.isEmpty())
        return {};
    QFile file(bookPath);
    // The size is checked before readAll(), which takes the whole book into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBookBytes)
        return {};
    const QByteArray book = file.readAll();
    // A hit is the key and a comma at the start of a line: a longer prefix ("07551,") must
    // not answer for a shorter key ("0755").
    const QByteArray needle = ToAnsi(key, language) + ',';
    qsizetype from = 0;
    while ((from = book.indexOf(needle, from)) >= 0) {
        // The key may also turn up inside a line: "0755," is found within "10755,", where the byte
        // before it is '1', so the search moves on by one byte.
        if (from == 0 || book.at(from - 1) == '\n') {
            const qsizetype start = from + needle.size();
            qsizetype end = book.indexOf('\n', start);
            // The last line may lack its line break.
            if (end < 0)
                end = book.size();
            // Testing end > start first keeps an empty location from looking back before its own
            // start.
            if (end > start && book.at(end - 1) == '\r')
                --end;
            return FromAnsi(QByteArrayView(book).sliced(start, end - start), language);
        }
        ++from;
    }
    return {};
}

QString CCallerInfo::LocationOf(const QString &number, const QString &installFolder, int language)
{
    QString location;
    // Tested before the length, so a short number such as "1390" is looked up here too, with the
    // whole number as its key.
    if (number.startsWith(u"13") || number.startsWith(u"15")) {
        location = LookupPhoneLocation(number.left(7),
                                       installFolder + QStringLiteral("mobilbook.db"),
                                       language);
    } else if (number.size() >= 10) {
        const QString book = installFolder + QStringLiteral("fixedbook.db");
        // Longest prefix first, so the most specific entry wins: "075512345678" tries "07551",
        // then "0755", then "075".
        for (int n = 5; n >= 3 && location.isEmpty(); --n)
            location = LookupPhoneLocation(number.left(n), book, language);
    } else {
        return LoadString(IDS_LOCAL_NUMBER);
    }
    return location.isEmpty() ? LoadString(IDS_UNKNOWN_LOCATION) : location;
}

// The comparison is plain text, so "0755-1234" does not match "07551234". On false, name and
// company are left untouched.
bool CCallerInfo::MatchContact(const std::function<const CContactItem *()> &next,
                               const QString &number,
                               QString *name,
                               QString *company)
{
    while (const CContactItem *c = next()) {
        if (c->sFaxNumH == number || c->sFaxNumW == number || c->sPhoneNumH == number
            || c->sPhoneNumW == number || c->sMobileNum == number || c->sFaxNumO == number) {
            QString fax;
            CContactList::FormatContactString(c, *name, fax);
            *company = c->sCompany;
            return true;
        }
    }
    return false;
}

QString CCallerInfo::BuildText(const CContactList *contacts,
                               const QString &installFolder,
                               int language)
{
    // Clears what an earlier call left, so a caller who is not found does not keep the last one's
    // name.
    m_strName.clear();
    m_strCompany.clear();
    m_strLinkText.clear();
    QString text = wformat(LoadString(IDS_INCOMING_CALL), m_strLine, m_strNumber);
    // Without a number there is nobody to look up; the link text stays empty.
    if (m_strNumber.isEmpty())
        return text;

    bool found = false;
    if (contacts) {
        qsizetype i = 0;
        found = MatchContact(
            [&]() -> const CContactItem * {
                return i < contacts->GetCount() ? contacts->GetAt(i++) : nullptr;
            },
            m_strNumber,
            &m_strName,
            &m_strCompany);
    } else {
        text += LoadString(IDS_CONTACTS_FAILED) + QStringLiteral("\r\n");
    }
    // Contacts that could not be opened count as not found, so saving the caller is offered then
    // as well.
    if (found) {
        text += wformat(LoadString(IDS_CALLER_NAME), m_strName, m_strCompany);
        m_strLinkText = LoadString(IDS_VIEW_DETAIL);
    } else {
        m_strLinkText = LoadString(IDS_SAVE_CONTACT);
    }
    text += wformat(LoadString(IDS_CALLER_LOCATION),
                    LocationOf(m_strNumber, installFolder, language));
    return text;
}

QUrl CCallerInfo::SearchUrl() const
{
    // The parts are encoded before they are joined, so a '+' inside a name becomes "%2B" and
    // differs from the joining one: "A&B" and "C D" give "A%26B+C%20D".
    QString query;
    if (!m_strName.isEmpty() && !m_strCompany.isEmpty())
        query = QString::fromLatin1(QUrl::toPercentEncoding(m_strName)) + u'+'
                + QString::fromLatin1(QUrl::toPercentEncoding(m_strCompany));
    else
        query = QString::fromLatin1(QUrl::toPercentEncoding(m_strNumber));
    return QUrl(QStringLiteral("https://www.bing.com/search?q=") + query, QUrl::StrictMode);
}
