#pragma once

#include "client/admin/AdminFrame.h"
#include "client/admin/AdminUpload.h"

#include <QString>

#include <functional>
#include <memory>

class QTemporaryDir;

class ISysUpgradeView : public IAdminView
{
public:
    // Control ids (their object names).
    static constexpr int kPath = 1015;
    static constexpr int kBrowse = 1016;
    static constexpr int kLabel = 1017;
    static constexpr int kProgress = 1018;
    static constexpr int kStart = 1019;
    static constexpr int kReboot = 1020;

    virtual QString PathText() const = 0;
    virtual void SetPathText(const QString &path) = 0;
    virtual void SetLabel(const QString &text) = 0;
    virtual void SetProgress(int percent) = 0;
    // The open-file dialog for "*.img" starting in folder; empty when cancelled.
    virtual QString BrowseImage(const QString &folder) = 0;
};

// What the upgrade dialog uses from outside.
struct SysUpgradeServices
{
    QString programFolder; // ends in '/'
    QString tempFolder;    // ends in '/': where the package is unpacked
    std::function<bool()> offline;
    // The connection of one RESET_SYSTEM request.
    std::function<std::unique_ptr<ICommandConnection>()> connection;
    std::unique_ptr<IAdminUpload> upload;
};

// The server system upgrade dialog's logic: unpacking the package (CPackwell), the upload of
// its image with progress by posted messages, and the server's restart. Closing the dialog
// while it uploads stops the upload and deletes the unpacked image.
class CSysUpgrade
{
public:
    CSysUpgrade(ISysUpgradeView &view,
                IAdminMessageSink &boxes,
                SysUpgradeServices services,
                AdminTimings timings = AdminTimings());
    ~CSysUpgrade();

    void OnInitDialog();
    void OnBrowse();
    void OnStart();
    void OnReboot();
    // The upload's reports; true when the message was one.
    bool OnMessage(const MSG &msg);
    void OnDestroy();

    bool Uploading() const { return m_uploading; }
    // The unpacked image: "orvane_update.tmp" in a fresh owner-only folder below the temporary
    // folder, made for each start; empty when there is none.
    QString TempPath() const;

private:
    void UploadEnded(bool ok);
    void RemoveImage();

    ISysUpgradeView &m_view;
    SysUpgradeServices m_services;
    CAdminFrame m_frame;
    bool m_uploading = false;
    std::unique_ptr<QTemporaryDir> m_unpackFolder;
};
