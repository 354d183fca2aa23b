#pragma once

#include "ContactsExport.h"

#include <QString>
#include <QStringList>

#include <cstdio>

// One contact of the address book. The members are the library's boundary: the client and the
// viewer read them directly.
class CONTACTS_EXPORT CContactItem
{
public:
    CContactItem() = default;
    virtual ~CContactItem() = default;

    // Writes the contact as a vCard 2.1 file into `folder`, named after the display name, else
    // first and last name, else the first fax number. 1 when written; 0 when there is nothing
    // to name the file by or it cannot be written. Characters that cannot stand in a file name
    // become '_'. `written`, when given, holds the file names already written in this export
    // run: a second contact of the same name (in any case, for folders on case-blind file
    // systems) then goes to "Name (2).vcf" instead of replacing the first one's file; the name
    // used is appended.
    int ExportVCard(QString folder, QStringList *written = nullptr) const;
    // Reads the first readable card of a vCard file into this contact (CVCardReader reads
    // every card of a file). 0 when the file cannot be read or holds no readable card.
    int ImportVCard(QString path);
    // Writes the contact's row of a CSV export. 0 when `file` is null or the write fails.
    int ExportCSV(FILE *file) const;

    QString sAddress;
    QString sFaxNumO;
    QString sPostCode;
    QString sRemark;
    QString sFirstName;
    QString sLastName;
    QString sFormatName;
    QString sFaxNumH;
    QString sFaxNumW;
    QString sPhoneNumH;
    QString sPhoneNumW;
    QString sMobileNum;
    QString sEmail;
    QString sCompany;
    QString sTitle;
    QString sDepartment;
    QString sGroupName;
    int nGroupID = 0;
    int nID = 0;
};
