// Server traffic as the peer could send it: the first byte of each record gives the length of a
// chunk, so that the fuzzer chooses where the network splits the stream.
#include "client/session/ClientSocket.h"
#include "client/session/LoginThread.h"

#include <cstdint>

namespace {

class FuzzSocket : public CClientSocket
{
public:
    void deliver(const QByteArray &chunk) { DeliverChunk(chunk); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSocket s;
    size_t i = 0;
    while (i < size) {
        const size_t n = std::min<size_t>(data[i], size - i - 1);
        s.deliver(QByteArray(reinterpret_cast<const char *>(data + i + 1), qsizetype(n)));
        i += n + 1;
        QString message;
        while (s.ReadString(message)) {
            CLoginThread::GetValue(message, QStringLiteral("LOGIN_STATE"));
            CLoginThread::GetValue(message, QStringLiteral("SERVICE_NAME"));
        }
        if (data[i - 1] & 1) {
            char raw[64];
            s.ReadData(raw, sizeof raw);
        }
    }
    return 0;
}
