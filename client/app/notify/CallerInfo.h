#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class CContactItem;
class CContactList;

// The incoming-call toast's text: who calls on which line, the caller's name from the
// address book and the caller's area from the two caller-location books of the program
// folder ("mobilbook.db", "fixedbook.db": lines "prefix,location\r\n" in the ANSI code page of
// the interface language).
class CCallerInfo
{
public:
    // The receive connection writes "<number>@<line>"; without '@' it is all line.
    void Parse(const QString &text);

    // The location text of a number: the mobile book by the first 7 characters of a number
    // starting "13" or "15"; else, for 10 characters or more, the fixed book by 5, 4 then 3
    // characters; else string 52544 "Local number". A miss (or a missing book) gives string
    // 51485 "Unknow". The books lie in the install folder.
    static QString LocationOf(const QString &number, const QString &installFolder, int language);
    // The text after "key," on a line of the book, up to the line's end; empty when the book
    // cannot be read or no line starts with the key and a comma.
    static QString LookupPhoneLocation(const QString &key, const QString &bookPath, int language);

    // The first contact (calling next() until it gives null) whose home fax, work fax, home
    // phone, work phone, mobile or other fax equals the number exactly: its display name and
    // company. False when none does.
    static bool MatchContact(const std::function<const CContactItem *()> &next,
                             const QString &number,
                             QString *name,
                             QString *company);

    // The toast text for the call. contacts: the account's address book, loaded; null when it
    // could not be opened. Sets m_strName, m_strCompany and m_strLinkText.
    QString BuildText(const CContactList *contacts, const QString &installFolder, int language);

    // A web search for the caller: name and company joined by '+' when both are known, else
    // the number. Each part is percent-encoded, so a name with '&', '#', '?' or blanks stays
    // one query value.
    QUrl SearchUrl() const;

    QString m_strLine;
    QString m_strNumber;
    QString m_strName;
    QString m_strCompany;
    QString m_strLinkText;
};
