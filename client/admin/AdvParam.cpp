/*
 * Moves one configuration file between the server's storage folder and an editor by way of a local
 * copy. OnRefresh downloads the file, decodes it and remembers its line ends; OnApply restores
 * those line ends, writes the local copy and uploads it. Each step runs only if the one before it
 * succeeded, so a failed download leaves the editor alone and a failed write sends nothing.
 */
#include "AdvParam.h"

#include "client/admin/AdminStrings.h"
#include "platform/kernel/OwnerOnly.h"
#include "platform/text/Utf16Field.h"
#include "platform/text/WFormat.h"
#include "platform/ui/StringTable.h"

#include <QFile>

#include <cerrno>

namespace {

constexpr UINT IDS_SYNCHRONIZING = 52483;
constexpr UINT IDS_SYNC_DONE = 52484;
constexpr UINT IDS_SYNC_FAILED = 52485;

} // namespace

IAdminTransfers::Result DownloadServerFile(IAdminTransfers &transfers,
                                           const QString &localFolder,
                                           const QString &name)
{
    ServerDownload download;
    download.caption = QStringLiteral("Orvane");
    download.text = LoadString(IDS_SYNCHRONIZING);
    // The parts are joined without a separator, so localFolder must already end with one.
    download.localPath = localFolder + name;
    download.serverPath = QStringLiteral("$STG_DIR$") + name;
    download.quiet = true;
    return transfers.Download(download);
}

CAdvParam::CAdvParam(IAdvParamView &view,
                     IAdminMessageSink &boxes,
                     IAdminTransfers &transfers,
                     QString programFolder,
                     std::function<bool()> offline,
                     AdminTimings timings)
    : m_view(view)
    , m_transfers(transfers)
    , m_programFolder(std::move(programFolder))
    , m_offline(std::move(offline))
    , m_frame(view, boxes, timings)
{}

QString CAdvParam::LocalPath() const
{
    return m_programFolder + QString::fromUtf16(kFileName);
}

QString CAdvParam::DecodeText(const QByteArray &bytes)
{
    // The text ends at its first NUL, as the editor takes it.
    const QString text = FromUtf16LE(bytes.constData(), bytes.size());
    const qsizetype nul = text.indexOf(QChar(0));
    // "ab", NUL, "cd" gives "ab"; a text without NUL is kept whole.
    return nul < 0 ? text : text.left(nul);
}

QByteArray CAdvParam::EncodeText(const QString &text)
{
    return ToUtf16LE(text);
}

void CAdvParam::OnRefresh()
{
    if (DownloadServerFile(m_transfers, m_programFolder, QString::fromUtf16(kFileName))
        != IAdminTransfers::Done)
        return; // the editor stays as it was
    QFile file(LocalPath());
    if (!file.open(QIODevice::ReadOnly)) {
        m_frame.Box(wformat(u"Open file error! code=%d", errno), MB_OK);
        return;
    }
    const QString text = DecodeText(file.readAll());
    // Taken from the file before the view gets the text, because the editor may hand it back with
    // LF only. A single CR LF is enough: "a\r\nb\nc" is applied as "a\r\nb\r\nc".
    m_crlf = text.contains(QStringLiteral("\r\n"));
    m_view.SetText(text);
}

void CAdvParam::OnApply()
{
    // An unset m_offline counts as online. The check comes first, so offline the local copy stays
    // untouched.
    if (m_offline && m_offline()) {
        m_frame.Box(IDS_OFFLINE, MB_OK);
        return;
    }
    // Lines go back with the ends the server's file had.
    QString text = m_view.GetText();
    // Everything is brought to LF first; otherwise an existing "\r\n" would become "\r\r\n" in the
    // next step.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (m_crlf)
        text.replace(u'\n', QStringLiteral("\r\n"));
    // The upload reads this local file, so it has to be written in full before the transfer
    // starts.
    if (!WriteOwnerOnlyFile(LocalPath(), EncodeText(text))) {
        m_frame.Box(wformat(u"Create file error! code=%d", errno), MB_ICONERROR);
        return;
    }
    UploadFileParams upload;
    upload.caption = QStringLiteral("Orvane");
    upload.localPath = LocalPath();
    upload.serverName = QStringLiteral("$STG_DIR$") + QString::fromUtf16(kFileName);
    upload.message = LoadString(IDS_SYNCHRONIZING);
    if (m_transfers.Upload(upload))
        m_frame.Box(IDS_SYNC_DONE, MB_OK);
    else
        m_frame.Box(IDS_SYNC_FAILED, MB_ICONWARNING);
}
