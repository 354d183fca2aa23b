// An update image as the upload reads it: the length word, the two parts, their blocks. The
// server asks for every block and accepts each part; the connection is not open.
#include "NoOutsidePrograms.h"
#include "client/session/AdminUpdateThread.h"

#include <QTemporaryFile>

#include <cstdint>

namespace {

class FuzzAdminUpdate : public CAdminUpdateThread
{
public:
    FuzzAdminUpdate() { m_nState = 2; }
    void message(const QString &text) { OnServerMessage(text); }
    int step() const { return m_nStep; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTemporaryFile file;
    if (!file.open())
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    FuzzAdminUpdate t;
    t.m_strImagePath = file.fileName();
    int progress = 0;
    t.m_pProgress = [&](int pos) { progress = pos; };
    t.StartUpload();
    // Every block of both parts, each part accepted at its end; bounded by the image's size.
    for (size_t i = 0; i < size / 1200 + 8 && t.step() != 0; ++i) {
        t.message(QStringLiteral("R"));
        t.message(QStringLiteral("R"));
        t.message(QStringLiteral("<FEEDBACK>RECV_OK</FEEDBACK>"));
    }
    return progress > 100 ? 1 : 0;
}
