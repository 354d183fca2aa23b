// The server's messages during a fax upload: the first 1024 bytes are the fax's header, the
// next byte gives the size of the file (in 64-byte steps), the rest are UTF-16LE messages
// separated by a UTF-16 NUL. The connection is not open: blocks go nowhere.
#include "client/session/SendFaxThread.h"

#include "platform/text/Utf16Field.h"

#include <QStringList>

#include <cstdint>
#include <cstring>

namespace {

class FuzzSendFax : public CSendFaxThread
{
public:
    void prepare(const uint8_t *header, DWORD fileSize)
    {
        std::memcpy(m_faxHeader.bytes, header, FAX_HEADER_SIZE);
        m_pFileBuf = QByteArray(qsizetype(FAX_HEADER_SIZE + fileSize), '\0');
        m_dwSendedLen = 0;
        m_dwTotalLen = fileSize + FAX_HEADER_SIZE;
        m_nSendStep = 1;
    }
    void message(const QString &text) { OnServerMessage(text); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < FAX_HEADER_SIZE + 1)
        return 0;
    FuzzSendFax t;
    t.prepare(data, DWORD(data[FAX_HEADER_SIZE]) * 64);
    const size_t start = FAX_HEADER_SIZE + 1;
    const QString text = FromUtf16LE(reinterpret_cast<const char *>(data + start),
                                     qsizetype(size - start));
    for (const QString &m : text.split(QChar(0)))
        t.message(m);
    return 0;
}
