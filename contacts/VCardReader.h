#pragma once

#include "ContactItem.h"
#include "ContactsExport.h"

#include <QByteArray>
#include <QString>

#include <vector>

// Reads vCard files (versions 2.1, 3.0 and 4.0) as phones, mail programs and our own export
// write them: every card of a file becomes one contact.
//
// Lines are unfolded (a line that begins with a blank or a tab continues the one before; a
// quoted-printable value that ends in '=' continues on the next line), property and parameter
// names are matched in any case, TYPE lists and bare 2.1 types are both understood. Values are
// decoded by their ENCODING (quoted-printable, base64) and CHARSET; without a CHARSET a value
// that is valid UTF-8 is read as UTF-8, any other through the code page that reads the card's
// undeclared bytes most like names (the user-interface language's "ANSI" code page and the
// other Windows code pages of Europe are tried; Load says in the log which card was read with
// which). A file with a UTF-16 or UTF-8 byte-order mark is read as such, and so is UTF-16
// without a mark, recognised by the zero bytes of its ASCII characters.
//
// The contact record has one field for most kinds of number and for the e-mail address: the
// first value of a kind takes it unless a later one is marked preferred (PREF); a value that
// finds no field is added to the notes under its field's label.
//
// Our own export labels its texts "gb2312" but writes them in the ANSI code page, and puts the
// first name first in N; a card of exactly its shape is read back the way it was written.
class CONTACTS_EXPORT CVCardReader
{
public:
    // Reads the whole file and parses it. 1 when it holds at least one readable card; 0 when
    // it cannot be read or holds none.
    int Load(QString path);
    // Why Load gave 0.
    enum Failure { kNone, kCannotRead, kTooLarge, kNoCard };
    Failure LastFailure() const { return m_failure; }
    // Parses a file's text; returns the number of readable cards (0 when none).
    int Parse(const char *text);
    int Parse(const QByteArray &text);

    // One contact per readable card, in file order: the fields the card gives (names,
    // company and department, title, phone and fax numbers, e-mail, address and postal code,
    // remark); the group and the id are left as constructed. A card that gives none of them
    // is no contact and is skipped.
    std::vector<CContactItem> m_cards;

    // The cards (numbered from 1 in the file, unreadable ones among them) whose texts were
    // not UTF-8 and declared no character set, with the code page they were read with.
    struct CardCodePage
    {
        int card;
        QByteArray codePage;
        bool sure;
    };
    std::vector<CardCodePage> m_codePages;

private:
    Failure m_failure = kNone;
};
