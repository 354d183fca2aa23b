// The account's mail options as the server could send them (GET_USER_INFO): the input is
// UTF-16LE reply text read into the options; what is read must build a request again, and the
// SMTP address it gives must read back to itself.
#include "client/app/commands/EmailForwardOptions.h"
#include "client/session/CmdRequests.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString text;
    text.reserve(qsizetype(size / 2));
    for (size_t i = 0; i + 1 < size; i += 2)
        text.append(QChar(char16_t(data[i] | (data[i + 1] << 8))));

    CEmailForwardOptions options;
    options.ParseUserInfo(text);
    if (options.forwarding < 0 || options.forwarding > 2)
        abort();
    (void) options.FieldLimits();
    (void) options.Validate();
    const QString built = options.smtp.Build();
    if (!options.smtp.server.contains(u':') && !options.smtp.server.contains(u'#')
        && options.smtp.port >= 0) {
        const SmtpAddress back = SmtpAddress::Parse(built);
        if (!options.smtp.server.isEmpty() && back.server != options.smtp.server)
            abort();
    }
    CMD_USER_FIELDS f;
    f.smtpAddr = built;
    (void) CmdUserMailRequest(f);
    return 0;
}
