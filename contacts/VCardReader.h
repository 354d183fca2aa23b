#pragma once

#include "ContactsExport.h"

#include <QByteArray>
#include <QString>

// Reads the first card of a vCard 2.1 file, in the "ANSI" code page of the user-interface
// language. The properties are looked for in a fixed order (N, FN, ORG, TITLE, four TEL lines,
// EMAIL), each search starting one byte after the start of the previous property found, so
// cards written in that order (ours and those of the common phone suites) read back whole.
class CONTACTS_EXPORT CVCardReader
{
public:
    // Reads the whole file and parses it; 0 when it cannot be read.
    int Load(QString path);
    // Parses a card's text (its bytes, up to the first NUL); returns 1.
    int Parse(const char *text);
    int Parse(const QByteArray &text);

    QString m_sFirstName;
    QString m_sLastName;
    QString m_sFormatName;
    QString m_sFaxNumH;
    QString m_sFaxNumW;
    QString m_sPhoneNumH;
    QString m_sPhoneNumW;
    QString m_sMobileNum;
    QString m_sEmail;
    QString m_sCompany;
    QString m_sTitle;
    QString m_sDepartment;

private:
    // The loaded file text, its length and the search position inside the card.
    QByteArray m_text;
    qsizetype m_nLength = 0;
    qsizetype m_nPos = 0;
};
