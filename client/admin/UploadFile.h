#pragma once

#include "client/admin/AdminFrame.h"
#include "client/admin/TransferView.h"

#include <QString>

#include <functional>
#include <memory>

// Posted by the upload dialog to itself once it is on screen: start the upload.
constexpr UINT WM_UPLOAD_START = WM_USER + 521;

// What the caller of the upload dialog gives it.
struct UploadFileParams
{
    QString caption;
    QString localPath;
    QString serverName; // may begin with the server's folder marker "$STG_DIR$"
    QString message;
    bool quiet = false; // no message boxes
};

// The upload dialog's logic: one UP_FILE of a local file on a connection of its own, progress
// from the connection's posted messages, OK only when every byte went out.
class CUploadFile
{
public:
    using ConnectionFactory = std::function<std::unique_ptr<ICommandConnection>()>;

    static constexpr int kBufSize = 1200;

    CUploadFile(ITransferView &view,
                IAdminMessageSink &boxes,
                ConnectionFactory factory,
                UploadFileParams params,
                AdminTimings timings = AdminTimings());
    ~CUploadFile();

    void OnInitDialog();
    // The connection's reports and the dialog's own start; true when the message was one.
    bool OnMessage(const MSG &msg);
    void OnCancel();
    // Ends the dialog's part: later reports are ignored, the connection is stopped (bounded)
    // and deleted.
    void OnDestroy();

    qint64 Length() const { return m_length; }
    qint64 Sent() const { return m_sent; }
    bool Cancelled() const { return m_cancelled; }
    ICommandConnection *Connection() const { return m_connection.get(); }

private:
    void Start();
    void Failed();
    void End(int result);

    ITransferView &m_view;
    ConnectionFactory m_factory;
    UploadFileParams m_params;
    CAdminFrame m_frame;
    std::unique_ptr<ICommandConnection> m_connection;
    qint64 m_length = 0;
    qint64 m_sent = 0;
    DWORD m_startTick = 0;
    bool m_cancelled = false;
    bool m_ended = false;
};
