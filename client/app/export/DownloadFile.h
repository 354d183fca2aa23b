#pragma once

#include "client/admin/AdminMessageSink.h"
#include "client/admin/CommandConnection.h"
#include "client/admin/TransferView.h"

#include <QFile>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

// Posted by the download dialog to itself: start the file download, ask for the next batch of
// fax records.
constexpr UINT WM_DOWNLOAD_START = WM_USER + 512;
constexpr UINT WM_DOWNLOAD_NEXT_BATCH = WM_USER + 514;

// What the caller of the download dialog gives it. Either a server file (DOWN_FILE) or the
// indexes of fax records (GET_FAX_LIST_BY_IDX, 1024 bytes a record) is fetched.
struct DownloadParams
{
    QString title;
    QString localPath;
    QString status;
    QString serverAddr; // empty: the server of the current login
    QString serverFile;
    std::deque<int> indexes;
    bool quiet = false; // no message boxes
};

// The server download dialog's logic. Everything arrives in "<target>.tmp"; the target is
// replaced (one rename on the same file system) only when every announced byte has come, so
// a download that fails, is cancelled or is cut off leaves the old target as it was and no
// partial file behind. The connection is made on the first request and stopped, with a
// bound, when the dialog goes.
class CDownloadFile
{
public:
    using ConnectionFactory = std::function<std::unique_ptr<ICommandConnection>()>;

    static constexpr int kBufSize = 1200;
    static constexpr int kBatch = 32;
    static constexpr qint64 kRecordSize = 1024;
    static constexpr DWORD kCloseBoundMs = 5000;

    CDownloadFile(ITransferView &view,
                  IAdminMessageSink &boxes,
                  ConnectionFactory factory,
                  DownloadParams params);
    ~CDownloadFile();

    void OnInitDialog();
    // The connection's reports and the dialog's own posts; true when the message was one.
    bool OnMessage(MSG &msg);
    void OnCancel();
    // Later reports are ignored, the connection is stopped and the temporary file removed
    // unless it became the target.
    void OnDestroy();

    qint64 Total() const { return m_total; }
    qint64 Received() const { return m_received; }
    bool Cancelled() const { return m_cancelled; }
    // The server answered that it has no such file (as it does for a day without a log),
    // rather than the transfer failing.
    bool Refused() const { return m_refused; }
    // The connection ended before the server answered anything: none could be made (no
    // server at the address, the login lost), as against a transfer that broke off.
    bool Unreached() const { return m_unreached; }
    // The indexes not yet asked for.
    size_t PendingIndexes() const { return m_params.indexes.size(); }
    QString TempPath() const { return m_params.localPath + QStringLiteral(".tmp"); }

private:
    void StartFile();
    void NextBatch();
    bool OpenTemp();
    void Append(const QByteArray *data);
    void Progress();
    // Closes the temporary file and moves it onto the target; false when that fails.
    bool ReplaceTarget();
    void Fail(UINT textId);
    // The connection ended: unreached when nothing had been answered.
    void ConnectionEnded();
    void End(int result);
    ICommandConnection &Connection();

    ITransferView &m_view;
    IAdminMessageSink &m_boxes;
    ConnectionFactory m_factory;
    DownloadParams m_params;
    std::unique_ptr<ICommandConnection> m_connection;
    QFile m_file;
    qint64 m_total = 0;
    qint64 m_received = 0;
    bool m_listStarted = false;
    bool m_cancelled = false;
    bool m_refused = false;
    bool m_answered = false;
    bool m_unreached = false;
    bool m_ended = false;
};
