#include "DownloadFile.h"

#include "client/app/export/ExportStrings.h"
#include "client/session/ClientSocket.h"
#include "client/session/CmdRequests.h"
#include "client/session/LoginThread.h"
#include "platform/base/DebugTrace.h"
#include "platform/kernel/OwnerOnly.h"
#include "platform/ui/StringTable.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <system_error>

CDownloadFile::CDownloadFile(ITransferView &view,
                             IAdminMessageSink &boxes,
                             ConnectionFactory factory,
                             DownloadParams params)
    : m_view(view)
    , m_boxes(boxes)
    , m_factory(std::move(factory))
    , m_params(std::move(params))
{}

CDownloadFile::~CDownloadFile()
{
    OnDestroy();
}

void CDownloadFile::OnInitDialog()
{
    m_view.SetCaption(m_params.title);
    m_view.SetMessage(m_params.status);
    m_view.SetProgress(0);
    if (m_params.title.isEmpty() || m_params.localPath.isEmpty() || m_params.status.isEmpty()) {
        if (!m_params.quiet)
            m_boxes.Show(LoadString(IDS_NEED_MORE_PARAMETERS),
                         LoadString(IDS_MESSAGE_CAPTION),
                         MB_OK);
        End(IDCANCEL);
        return;
    }
    if (!m_params.serverFile.isEmpty())
        m_view.PostToSelf(WM_DOWNLOAD_START);
    else if (!m_params.indexes.empty())
        m_view.PostToSelf(WM_DOWNLOAD_NEXT_BATCH);
    else
        End(IDCANCEL);
}

ICommandConnection &CDownloadFile::Connection()
{
    if (!m_connection) {
        m_connection = m_factory();
        m_connection->SetOwner(m_view.Handle());
    }
    return *m_connection;
}

bool CDownloadFile::OpenTemp()
{
    m_file.close();
    // Server files are faxes, logs, account databases: the account's own, like its other data.
    const int fd = OpenOwnerOnly(TempPath(), O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0)
        return false;
    return m_file.open(fd, QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::AutoCloseHandle);
}

void CDownloadFile::StartFile()
{
    if (m_ended)
        return;
    const std::optional<QString> request = CmdDownFileRequest(m_params.serverFile, kBufSize);
    if (!request) {
        Fail(IDS_DOWNLOAD_FAILED);
        return;
    }
    if (!Connection().SendCmd(*request)) {
        ConnectionEnded();
        Fail(IDS_DOWNLOAD_FAILED);
    }
}

void CDownloadFile::NextBatch()
{
    if (m_ended)
        return;
    if (!m_listStarted) {
        m_listStarted = true;
        // Every record of the list is expected from the first batch on: the download is
        // complete when all of them have come, not when the current batch has.
        m_total = qint64(m_params.indexes.size()) * kRecordSize;
        m_received = 0;
        m_view.SetProgress(0);
        if (!OpenTemp()) {
            DebugTrace("CDownloadFile: cannot write the temporary file\n");
            Fail(IDS_GET_FAX_LIST_FAILED);
            return;
        }
    }
    if (m_params.indexes.empty()) {
        // All asked for and still short: the records cannot be complete.
        Fail(IDS_GET_FAX_LIST_FAILED);
        return;
    }
    QStringList batch;
    while (!m_params.indexes.empty() && batch.size() < kBatch) {
        batch << QString::number(m_params.indexes.front());
        m_params.indexes.pop_front();
    }
    const std::optional<QString> request = CmdFaxListRequest(batch.join(QLatin1Char(',')));
    if (!request || !Connection().SendCmd(*request))
        m_view.PostToSelf(WM_CMD_FAX_LIST_FAILED);
}

void CDownloadFile::Append(const QByteArray *data)
{
    if (!data || !m_file.isOpen())
        return;
    if (m_file.write(*data) != data->size()) {
        // A disk that is full leaves a short file: the download cannot end well.
        DebugTrace("CDownloadFile: write to the temporary file failed\n");
        m_file.close();
        QFile::remove(TempPath());
        return;
    }
    m_received += data->size();
    Progress();
}

void CDownloadFile::Progress()
{
    // In 64 bits, and an empty file is complete at once.
    const qint64 percent = m_total > 0 ? m_received * 100 / m_total : 100;
    m_view.SetProgress(int(std::clamp<qint64>(percent, 0, 100)));
}

bool CDownloadFile::ReplaceTarget()
{
    if (!m_file.isOpen())
        return false;
    const bool flushed = m_file.flush();
    m_file.close();
    if (!flushed) {
        QFile::remove(TempPath());
        return false;
    }
    // One rename replaces the old target: a reader sees the old file or the whole new one.
    std::error_code error;
    std::filesystem::rename(TempPath().toStdString(), m_params.localPath.toStdString(), error);
    if (error) {
        QFile::remove(TempPath());
        return false;
    }
    return true;
}

void CDownloadFile::ConnectionEnded()
{
    if (!m_ended && !m_answered)
        m_unreached = true;
}

bool CDownloadFile::OnMessage(MSG &msg)
{
    switch (msg.message) {
    case WM_CMD_DOWN_FILE_LEN:
    case WM_CMD_DOWN_FILE_DATA:
    case WM_CMD_DOWN_FILE_DONE:
    case WM_CMD_DOWN_FILE_FAILED:
    case WM_CMD_FAX_LIST_DATA:
        m_answered = true;
        break;
    default:
        break;
    }
    switch (msg.message) {
    case WM_DOWNLOAD_START:
        StartFile();
        return true;
    case WM_DOWNLOAD_NEXT_BATCH:
        NextBatch();
        return true;
    case WM_CMD_DOWN_FILE_LEN:
        if (m_ended)
            return true;
        m_total = qint64(msg.wParam);
        m_received = 0;
        m_view.SetProgress(0);
        if (!OpenTemp())
            Fail(IDS_DOWNLOAD_FAILED);
        return true;
    case WM_CMD_DOWN_FILE_DATA:
    case WM_CMD_FAX_LIST_DATA: {
        if (m_ended)
            return true;
        const std::unique_ptr<QByteArray> data = msg.payload.Take<QByteArray>();
        Append(data.get());
        if (msg.message == WM_CMD_FAX_LIST_DATA) {
            if (!data || !m_file.isOpen())
                Fail(IDS_GET_FAX_LIST_FAILED);
            else if (m_received >= m_total)
                End(ReplaceTarget() ? IDOK : IDCANCEL);
            else
                m_view.PostToSelf(WM_DOWNLOAD_NEXT_BATCH);
        }
        return true;
    }
    case WM_CMD_DOWN_FILE_DONE:
        if (m_ended)
            return true;
        m_view.SetProgress(100);
        // A short file never replaces the target.
        End(m_received >= m_total && ReplaceTarget() ? IDOK : IDCANCEL);
        return true;
    case WM_CMD_DOWN_FILE_FAILED:
        // The server's refusal before any of the file: it has none by that name.
        if (!m_ended && msg.wParam == 0 && !m_file.isOpen())
            m_refused = true;
        Fail(IDS_DOWNLOAD_FAILED);
        return true;
    case WM_CMD_FAX_LIST_FAILED:
        Fail(IDS_GET_FAX_LIST_FAILED);
        return true;
    case WM_CMD_NO_REPLY:
        // The connection ended with the request unanswered (a server that cannot be reached
        // ends it before the login): nothing more will come.
        ConnectionEnded();
        Fail(m_params.serverFile.isEmpty() ? IDS_GET_FAX_LIST_FAILED : IDS_DOWNLOAD_FAILED);
        return true;
    case WM_NET_ON_CLOSE:
    case WM_LOGIN_THREAD_LOST:
        if (m_ended)
            return true;
        ConnectionEnded();
        // The connection closed: after the last byte that is the end of a whole file.
        End(m_file.isOpen() && m_received >= m_total && ReplaceTarget() ? IDOK : IDCANCEL);
        return true;
    default:
        return false;
    }
}

void CDownloadFile::Fail(UINT textId)
{
    if (m_ended)
        return;
    if (!m_params.quiet)
        m_boxes.Show(LoadString(textId), QStringLiteral("Orvane"), MB_OK);
    End(IDCANCEL);
}

void CDownloadFile::OnCancel()
{
    m_cancelled = true;
    End(IDCANCEL);
}

void CDownloadFile::End(int result)
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_file.isOpen()) {
        m_file.close();
        QFile::remove(TempPath());
    }
    m_view.EndDialog(result);
}

void CDownloadFile::OnDestroy()
{
    m_ended = true;
    m_params.indexes.clear();
    if (m_file.isOpen()) {
        m_file.close();
        QFile::remove(TempPath());
    }
    if (!m_connection)
        return;
    if (!m_connection->Stop(kCloseBoundMs))
        DebugTrace("CDownloadFile: the connection's thread outlived its bound\n");
    m_connection.reset();
}
