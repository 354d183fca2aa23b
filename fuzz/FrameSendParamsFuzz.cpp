// A sidecar's send parameters as the viewer's frame takes them: into the recipient bar, the
// information bar and the send options dialog, and back into a header.
#include "viewer/frame/FaxInfoText.h"
#include "viewer/frame/RecipientBarModel.h"
#include "viewer/frame/SendOptionsModel.h"

#include "viewer/core/FaxSendParams.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CFaxSendParams params;
    params.Parse(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));

    const CFaxInfoText info = CFaxInfoText::FromHeader(params.m_header, QString());
    // Every text comes from a field of at most 128 units.
    if (info.m_strRemark.size() > 128 || info.m_strFrom.size() > 32 + 32 + 4)
        std::abort();

    CRecipientBarModel bar;
    bar.SetParams(params.m_header, params.m_strNote);
    FAX_HEADER out;
    QString recipients;
    bar.GetParams(&out, &recipients);
    const int priority = CFaxSendParams::Int(out, FaxHeaderField::Priority);
    if (priority < 1 || priority > 4 || CFaxSendParams::Int(out, FaxHeaderField::DialTotal) == 0)
        std::abort();

    const QDateTime now(QDate(2024, 3, 5), QTime(10, 30));
    CSendOptionsModel options(now);
    options.Open(out, now);
    if (options.m_nPriority < 0 || options.m_nPriority > 3 || options.m_nQuality < 0
        || options.m_nQuality > 1)
        std::abort();
    options.Apply(&out, now.date());
    return 0;
}
