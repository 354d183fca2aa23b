#pragma once

#include "ContactsExport.h"

#include <QString>
#include <QStringList>

// The choices that the details dialog offers for a contact's display name.
class CONTACTS_EXPORT CDisplayOrder
{
public:
    // First and last name both ways, joined and with a blank, and, when there is a company,
    // the same four behind the company; none when first and last name are both empty.
    static QStringList Choices(const QString &first, const QString &last, const QString &company);
    // The choice that becomes the display name: first name, a blank, last name.
    static constexpr int kPreferred = 2;
};
