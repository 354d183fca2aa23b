#include "GetUserListThread.h"

#include "client/core/ClientContext.h"
#include "common/IniFile.h"
#include "common/LogFile.h"
#include "platform/messages/Messages.h"

#include <QFile>

#include <cstdio>

CGetUserListThread::CGetUserListThread(const CSessionTimings &timings)
    : m_cmdThread(QString())
    , m_hFinished(CreateEvent(true, false))
{
    m_cmdThread.m_timings = timings;
    m_bAutoDelete = FALSE;
}

CGetUserListThread::~CGetUserListThread()
{
    StopBeforeDestruction();
}

BOOL CGetUserListThread::Start()
{
    return CreateThread();
}

void CGetUserListThread::WakeThread()
{
    // The per-account loop gives up its reply wait and stops before the next account.
    m_bAbort = 1;
}

BOOL CGetUserListThread::InitInstance()
{
    m_cmdThread.m_dwOwnerThread = m_nThreadID;
    m_cmdThread.m_bAutoDelete = FALSE;
    m_cmdThread.m_bKeepConnect = TRUE;
    const BOOL started = m_cmdThread.SendCmd(wformat(u"<ACTION>%s</ACTION>", u"GET_USER_LIST"));
    if (!started)
        m_hFinished->Set();
    return started;
}

int CGetUserListThread::ExitInstance()
{
    // Bounded: the connection is woken and every wait inside it is bounded. Past the bound the
    // embedded connection is waited for by this object's destructor.
    if (!m_cmdThread.Stop(kStopBoundMs))
        WriteLog(nullptr, u"CGetUserListThread::ExitInstance() command thread still running\r\n");
    return CWinThread::ExitInstance();
}

void CGetUserListThread::OnThreadMessage(MSG &msg)
{
    switch (msg.message) {
    case WM_USER_LIST_READY: {
        const std::unique_ptr<QStringList> list = msg.TakePayload<QStringList>();
        OnUserListReady(msg.wParam, list.get());
        m_hFinished->Set();
        break;
    }
    case WM_CMD_NETWORK_DATA: // the list was refused: the file stays as it was
    case WM_CMD_NO_REPLY:
    case WM_LOGIN_THREAD_LOST:
        m_hFinished->Set();
        break;
    default:
        CWinThread::OnThreadMessage(msg);
        break;
    }
}

void CGetUserListThread::OnUserListReady(WPARAM version, const QStringList *list)
{
    if (version == 0 || !list)
        return;
    if (list->isEmpty()) {
        m_cmdThread.PostThreadMessage(WM_QUIT, 0, 0);
        return;
    }
    const QString path = ClientContext::Instance().ProgramFolder() + QStringLiteral("UserList.ini");
    const QString temp = path + QStringLiteral(".tmp");
    QFile::remove(temp);
    CIniFile ini;
    ini.SetPathName(temp);
    int number = 1;
    bool lost = false;
    for (const QString &name : *list) {
        if (m_bAbort)
            break;
        if (name.isEmpty())
            continue;
        CSendCmdThread::WaitResult r
            = m_cmdThread.SendCmdAndWait(wformat(u"<ACTION>%s</ACTION><USER_NAME>%s</USER_NAME>",
                                                 u"GET_USER_INFO",
                                                 name),
                                         &m_bAbort);
        const std::unique_ptr<QString> reply = r.Take<QString>();
        if (!reply && m_bAbort)
            break; // cut short: the file keeps what was written
        if (!reply) {
            if (r.ended) {
                // The connection is gone: what follows would all be missing.
                lost = true;
                break;
            }
            continue;
        }
        const QString replied = CLoginThread::GetValue(*reply, QStringLiteral("USER_NAME"));
        if (!replied.isEmpty() && replied.compare(name, Qt::CaseInsensitive) != 0) {
            WriteLog(nullptr,
                     u"CGetUserListThread: reply for %s while asking %s\r\n",
                     replied,
                     name);
            continue;
        }
        const QString section = wformat(u"USER%04d", number);
        ini.WriteString(section, u"NAME", name);
        ini.WriteString(section, u"EXT", CLoginThread::GetValue(*reply, QStringLiteral("EXT_NUM")));
        ++number;
    }
    m_cmdThread.PostThreadMessage(WM_QUIT, 0, 0);
    if (lost || number == 1) {
        // Keep the cache the address book has rather than a shorter or empty one.
        QFile::remove(temp);
        return;
    }
    // rename() replaces the old file in one step: a reader sees the old list or the new one.
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0)
        WriteLog(nullptr, u"CGetUserListThread: cannot replace %s\r\n", path);
}
