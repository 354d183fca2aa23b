/*
 * Finds a display name for a fax number by comparing digits alone. The search walks the contacts
 * in order and builds the name from the first match that has one to show.
 */
#include "ContactLookup.h"

#include "contacts/ContactList.h"

namespace {

// A leading plus is dropped too: "+49 30" becomes "4930", which is not the same as "030".
QString DigitsOf(const QString &number)
{
    QString digits;
    for (const QChar c : number) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    return digits;
}

} // namespace

bool CContactLookup::IsSameFaxNumber(const QString &a, const QString &b)
{
    const QString left = DigitsOf(a);
    return !left.isEmpty() && left == DigitsOf(b);
}

QString CContactLookup::FindContactNameByNumber(const CContactList *contacts, const QString &number)
{
    if (number.isEmpty() || !contacts)
        return QString();
    for (qsizetype i = 0; i < contacts->GetCount(); ++i) {
        const CContactItem *item = contacts->GetAt(i);
        if (!item
            || !(IsSameFaxNumber(number, item->sFaxNumH) || IsSameFaxNumber(number, item->sFaxNumW)
                 || IsSameFaxNumber(number, item->sFaxNumO)))
            continue;
        if (!item->sFormatName.isEmpty())
            return item->sFormatName;
        if (!item->sFirstName.isEmpty() || !item->sLastName.isEmpty())
            return item->sFirstName + u' ' + item->sLastName;
        // A match without any name or company falls through, and the search goes on with the next
        // contact.
        if (!item->sCompany.isEmpty())
            return item->sCompany;
    }
    return QString();
}
