#include "UploadFile.h"

#include "client/admin/AdminStrings.h"
#include "client/session/CmdRequests.h"
#include "platform/kernel/Clock.h"
#include "platform/ui/StringTable.h"

#include <QFileInfo>

#include <algorithm>
#include <climits>

CUploadFile::CUploadFile(ITransferView &view,
                         IAdminMessageSink &boxes,
                         ConnectionFactory factory,
                         UploadFileParams params,
                         AdminTimings timings)
    : m_view(view)
    , m_factory(std::move(factory))
    , m_params(std::move(params))
    , m_frame(view, boxes, timings)
{}

CUploadFile::~CUploadFile()
{
    OnDestroy();
}

void CUploadFile::OnInitDialog()
{
    m_view.SetCaption(m_params.caption);
    m_view.SetMessage(m_params.message);
    m_view.SetProgress(0);
    if (m_params.caption.isEmpty() || m_params.localPath.isEmpty() || m_params.message.isEmpty()) {
        // The progress dialog's failures carry the program's name, not the console's caption.
        if (!m_params.quiet)
            m_frame.Boxes().Show(LoadString(IDS_NEED_PARAMETERS), QStringLiteral("Orvane"), MB_OK);
        End(IDCANCEL);
        return;
    }
    // Without the name on the server there is nothing to send: the dialog stays as it is.
    if (!m_params.serverName.isEmpty())
        m_view.PostToSelf(WM_UPLOAD_START);
}

void CUploadFile::Start()
{
    if (m_ended || m_cancelled)
        return;
    const QFileInfo file(m_params.localPath);
    const qint64 size = file.isFile() ? file.size() : 0;
    // FILELEN travels as a signed 32-bit number.
    const std::optional<QString> request
        = size > 0 && size <= INT_MAX ? CmdUpFileRequest(m_params.serverName, kBufSize, int(size))
                                      : std::nullopt;
    if (!request) {
        m_view.PostToSelf(WM_CMD_UP_FILE_FAILED);
        return;
    }
    m_length = size;
    m_sent = 0;
    if (!m_connection) {
        m_connection = m_factory();
        m_connection->SetOwner(m_view.Handle());
        m_connection->SetUploadFile(m_params.localPath);
    }
    if (!m_connection->SendCmd(*request))
        m_view.PostToSelf(WM_CMD_UP_FILE_FAILED);
}

bool CUploadFile::OnMessage(const MSG &msg)
{
    switch (msg.message) {
    case WM_UPLOAD_START:
        Start();
        return true;
    case WM_CMD_UP_FILE_LEN:
        m_length = qint64(msg.wParam);
        m_view.SetProgress(0);
        m_startTick = GetTickCount();
        return true;
    case WM_CMD_UP_FILE_SENT:
        m_sent += qint64(msg.wParam);
        // In 64 bits: sent x 100 overflows 32 bits above some 21 MB.
        if (m_length > 0)
            m_view.SetProgress(int(std::clamp<qint64>(m_sent * 100 / m_length, 0, 100)));
        return true;
    case WM_CMD_UP_FILE_DONE:
        m_view.SetProgress(100);
        End(m_sent >= m_length ? IDOK : IDCANCEL);
        return true;
    case WM_CMD_UP_FILE_FAILED:
        Failed();
        return true;
    case WM_LOGIN_THREAD_LOST:
        // The connection closed: after the last block that is the end of a whole upload.
        End(m_length > 0 && m_sent >= m_length ? IDOK : IDCANCEL);
        return true;
    default:
        return false;
    }
}

void CUploadFile::Failed()
{
    if (m_ended)
        return;
    if (!m_params.quiet)
        m_frame.Boxes().Show(LoadString(IDS_UPLOAD_FAILED), QStringLiteral("Orvane"), MB_OK);
    End(IDCANCEL);
}

void CUploadFile::OnCancel()
{
    m_cancelled = true;
    End(IDCANCEL);
}

void CUploadFile::End(int result)
{
    if (m_ended)
        return;
    m_ended = true;
    m_view.EndDialog(result);
}

void CUploadFile::OnDestroy()
{
    // Reports still on their way find the dialog ended.
    m_ended = true;
    if (!m_connection)
        return;
    m_frame.Close(m_connection.get());
    m_connection.reset();
}
