#pragma once

#include "ContactsExport.h"

#include <QString>

#include <memory>
#include <vector>

// One group of the address book.
class CONTACTS_EXPORT CContactGroup
{
public:
    CContactGroup() = default;
    virtual ~CContactGroup() = default;

    int nID = 0;
    QString sName;
};

// A list of groups that owns them (what the store's GetGroupList fills).
using CContactGroupList = std::vector<std::unique_ptr<CContactGroup>>;
