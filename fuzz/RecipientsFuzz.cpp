// The recipient text of a handed-over fax, taken apart entry by entry as the outbox does, and
// a server's GET_SERVER_BUSY reply scored.
#include "client/app/send/FaxNumberParser.h"
#include "client/app/send/ServerBusyScore.h"

#include <QString>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(data),
                                            static_cast<qsizetype>(size / 2));
    QString rest = text;
    while (!rest.isEmpty()) {
        const qsizetype before = rest.size();
        QString receiver, phone;
        if (CheckFaxNumber(rest, &receiver, &phone)) {
            // A stored number fits its field, dials only dial characters and holds a digit.
            if (phone.isEmpty() || phone.size() > kMaxRecipientField
                || receiver.size() > kMaxRecipientField)
                __builtin_trap();
            bool digit = false;
            for (QChar c : phone) {
                if (!QStringView(u"0123456789,*#").contains(c))
                    __builtin_trap();
                digit = digit || c.isDigit();
            }
            if (!digit)
                __builtin_trap();
        }
        // Every entry is consumed, so the loop ends.
        if (rest.size() >= before)
            __builtin_trap();
    }
    if (const auto busy = ParseServerBusyReply(text)) {
        const int score = ServerBusyScore(*busy);
        if (score < 0 || score > 1999999999)
            __builtin_trap();
    }
    return 0;
}
