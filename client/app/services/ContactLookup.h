#pragma once

#include <QString>

class CContactList;

// The address book's name for a fax number, as the fax lists show it beside a fax.
class CContactLookup
{
public:
    // Only the digits count: "(010) 123-45" is "01012345". Two numbers without digits are
    // never the same.
    static bool IsSameFaxNumber(const QString &a, const QString &b);

    // The first contact, in list order, with a home, work or other fax number that is the same
    // and a name: its formatted name, else "first last", else its company. Phone numbers do
    // not count. Empty for an empty number, a null list or no such contact.
    static QString FindContactNameByNumber(const CContactList *contacts, const QString &number);
};
