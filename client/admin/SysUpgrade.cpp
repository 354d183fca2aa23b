#include "SysUpgrade.h"

#include "client/admin/AdminStrings.h"
#include "client/session/CmdRequests.h"
#include "platform/archive/Packwell.h"
#include "platform/ui/StringTable.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

CSysUpgrade::CSysUpgrade(ISysUpgradeView &view,
                         IAdminMessageSink &boxes,
                         SysUpgradeServices services,
                         AdminTimings timings)
    : m_view(view)
    , m_services(std::move(services))
    , m_frame(view, boxes, timings)
{}

CSysUpgrade::~CSysUpgrade()
{
    OnDestroy();
    RemoveImage();
}

QString CSysUpgrade::TempPath() const
{
    return m_unpackFolder ? m_unpackFolder->filePath(QLatin1String(CPackwell::kImageName))
                          : QString();
}

void CSysUpgrade::RemoveImage()
{
    m_unpackFolder.reset();
}

void CSysUpgrade::OnInitDialog()
{
    m_view.SetPathText(m_services.programFolder + QStringLiteral("Update/SvrUpdate.img"));
    m_view.SetProgress(0);
}

void CSysUpgrade::OnBrowse()
{
    const QString path = m_view.BrowseImage(m_services.programFolder + QStringLiteral("Update/"));
    if (!path.isEmpty())
        m_view.SetPathText(path);
}

void CSysUpgrade::OnStart()
{
    if (m_uploading)
        return;
    const QString package = m_view.PathText();
    // The image is unpacked into a folder of its own with a fresh name, open to its owner only:
    // in a shared temporary folder a fixed name could be taken, or replaced, by another user.
    RemoveImage();
    m_unpackFolder = std::make_unique<QTemporaryDir>(m_services.tempFolder
                                                     + QStringLiteral("orvane-upgrade-XXXXXX"));
    CPackwell archive;
    const BOOL unpacked = m_unpackFolder->isValid()
                          && archive.SetFileName(package, CPackwell::kModeRead)
                          && archive.Decomp(0, m_unpackFolder->path());
    archive.Close();
    if (!unpacked) {
        RemoveImage();
        m_frame.Box(IDS_UPDATE_FILE_ERROR, MB_ICONERROR);
        return;
    }
    if (!m_services.upload || !m_services.upload->Start(TempPath(), m_view.Handle())) {
        RemoveImage();
        m_frame.Box(IDS_UPDATE_FILE_ERROR, MB_ICONERROR);
        return;
    }
    m_uploading = true;
    m_view.SetProgress(0);
    m_view.SetLabel(LoadString(IDS_UPLOADING));
    m_view.EnableControl(ISysUpgradeView::kStart, false);
    m_view.EnableControl(ISysUpgradeView::kReboot, false);
}

bool CSysUpgrade::OnMessage(const MSG &msg)
{
    switch (msg.message) {
    case WM_UPGRADE_PROGRESS:
        if (m_uploading)
            m_view.SetProgress(int(std::min<WPARAM>(msg.wParam, 100)));
        return true;
    case WM_UPGRADE_DONE:
        // Anything but 0 counts as a failure.
        if (m_uploading)
            UploadEnded(msg.wParam == 0);
        return true;
    case WM_LOGIN_THREAD_LOST:
        // The connection failed or was lost before the upload ended: no WM_UPGRADE_DONE comes.
        if (m_uploading)
            UploadEnded(false);
        return true;
    default:
        return false;
    }
}

void CSysUpgrade::UploadEnded(bool ok)
{
    m_uploading = false;
    if (m_services.upload)
        m_services.upload->Stop(m_frame.Timings().stopBoundMs);
    RemoveImage();
    m_frame.Box(ok ? IDS_UPDATE_DONE : IDS_UPDATE_FAILED, MB_OK);
    m_view.EnableControl(ISysUpgradeView::kStart, true);
    m_view.EnableControl(ISysUpgradeView::kReboot, true);
    if (ok)
        m_view.EndDialog(IDOK);
}

void CSysUpgrade::OnReboot()
{
    if (m_services.offline && m_services.offline()) {
        m_frame.Box(IDS_OFFLINE, MB_OK);
        return;
    }
    if (m_frame.Box(IDS_REBOOT_ASK, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return;
    const std::unique_ptr<ICommandConnection> connection = m_services.connection();
    const std::optional<QString> request = CmdResetRequest(QStringLiteral("Manual reset system"));
    AdminReply reply;
    if (request)
        reply = m_frame.Request(*connection,
                                *request,
                                CAdminFrame::Wait::Sliced,
                                0,
                                ISysUpgradeView::kReboot);
    if (reply.status != AdminReply::SendFailed) {
        if (reply.code == -1 || reply.code == 65535)
            m_frame.Box(IDS_REBOOT_OK, MB_OK);
        else
            m_frame.Box(IDS_REBOOT_FAILED, MB_ICONWARNING);
    }
    // Stopped with the quit message and joined, within the bound.
    m_frame.Close(connection.get());
}

void CSysUpgrade::OnDestroy()
{
    if (!m_uploading)
        return;
    // Closed during the upload: the worker must not post to a window that is gone, and the
    // unpacked image must not stay behind.
    m_uploading = false;
    if (m_services.upload)
        m_services.upload->Stop(m_frame.Timings().stopBoundMs);
    RemoveImage();
}
