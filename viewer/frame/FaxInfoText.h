#pragma once

#include "client/store/FaxHeader.h"

#include <QString>

// The four texts of the fax information bar, made from the fax's header: the header's texts
// are read within their fields, whatever the file held.
struct CFaxInfoText
{
    // From "sender <CID>;" or "sender;" without a CID; To likewise from the receiver and the
    // number, unless `recipientsOverride` is given; Time "y-m-d h:m:s" without padding.
    static CFaxInfoText FromHeader(const FAX_HEADER &header, const QString &recipientsOverride);

    QString m_strFrom;
    QString m_strTo;
    QString m_strTime;
    QString m_strRemark;
};
