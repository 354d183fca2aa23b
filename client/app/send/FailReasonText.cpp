/*
 * Translates the server's failure texts by a linear search through a fixed table that pairs each
 * with a string table id.
 */
#include "FailReasonText.h"

#include "platform/base/WinTypes.h"
#include "platform/ui/StringTable.h"

QString FailReasonText(const QString &issue)
{
    static const struct
    {
        const char16_t *server;
        UINT text;
    } reasons[] = {
        {u"Sent post-page signal 3 times without response", 52549},
        {u"Wait for MCF timeout", 52550},
        {u"Fax cancelled", 52551},
        {u"BUSY", 52552},
        {u"Fax answer tone not detected", 52553},
        {u"Busy before dialing finished", 52554},
        {u"Timeout in send/receive", 52555},
        {u"DIS not received", 52556},
        {u"Call aborted by user", 52557},
        {u"Sending fax timeout", 52558},
        {u"Phone line is disconnected", 52559},
        {u"Error reading TIFF file", 52560},
    };
    for (const auto &r : reasons) {
        // Case and spacing count: "BUSY" loads text 52552, while "busy" matches no row and is
        // returned unchanged, as is an empty text.
        if (issue == QStringView(r.server))
            return LoadString(r.text);
    }
    return issue;
}
