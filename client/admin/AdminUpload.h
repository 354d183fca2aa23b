#pragma once

#include "client/session/AdminUpdateThread.h"

#include <QString>

#include <memory>

// The upload of a server update image, reported to a window: WM_UPGRADE_PROGRESS (wParam 0 to
// 100) while it sends and WM_UPGRADE_DONE (wParam 0 done, 1 failed) at its end; a connection
// that fails or is lost before the end reports WM_LOGIN_THREAD_LOST instead. The worker never
// touches the window: everything comes as posted messages.
constexpr UINT WM_UPGRADE_PROGRESS = WM_USER + 809;

class IAdminUpload
{
public:
    virtual ~IAdminUpload() = default;
    // Starts the upload of the image file; false when it could not be started.
    virtual bool Start(const QString &imagePath, HWND owner) = 0;
    // Ends the upload and waits at most boundMs; past the bound the thread is left to end and
    // free itself. True when it had ended in time (or never ran).
    virtual bool Stop(DWORD boundMs) = 0;
};

// The upload on the administration connection (CAdminUpdateThread) to the server of the
// current login with the current account.
class CAdminUpload : public IAdminUpload
{
public:
    explicit CAdminUpload(const CSessionTimings &timings = CSessionTimings());
    ~CAdminUpload() override;

    bool Start(const QString &imagePath, HWND owner) override;
    bool Stop(DWORD boundMs) override;

private:
    CSessionTimings m_timings;
    std::unique_ptr<CAdminUpdateThread> m_thread;
};
