// Command replies as the server could send them: the input is UTF-16LE text handed to the
// command connection's handlers, once for a waiter and once for the owner, and to the readers of
// the records inside replies.
#include "client/session/CmdRecords.h"
#include "client/session/SendCmdThread.h"
#include "platform/ui/MessageBox.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static CSendCmdThread *connection = [] {
        SetMessageBoxHandler([](HWND, const QString &, const QString &, UINT) { return IDOK; });
        auto *t = new CSendCmdThread(QStringLiteral("127.0.0.1:1"));
        t->m_bAutoDelete = FALSE;
        return t;
    }();
    QString text;
    text.reserve(qsizetype(size / 2));
    for (size_t i = 0; i + 1 < size; i += 2)
        text.append(QChar(char16_t(data[i] | (data[i + 1] << 8))));

    CMD_TIME_SETTING time;
    ParseTimeSetting(text, -480, &time);
    ParseTimeSetting(text, 720, &time);
    ParseFaxSetting(text);
    SplitUserList(text);

    connection->ArmWaiter();
    connection->Dispatch(text);
    connection->FinishWait(WAIT_OBJECT_0);
    connection->Dispatch(text); // no waiter: results are dropped
    return 0;
}
