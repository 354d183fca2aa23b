/*
 * Replaces what the fax commands reach outside the lists (server connections, waited requests,
 * dialogs, mail, export, listen-in, OCR) with recording fakes, and hooks a real command router up
 * to them. A test adds its rows, calls OpenWithCommands, sets what the fakes shall answer and
 * sends a command; the controller passes it to the router, which calls the fakes through its
 * service pointers. The test then reads what they recorded. The fakes declared here keep their
 * state when the lists are opened again, so a test that opens several times has to clear the
 * recordings it compares.
 */
#pragma once

#include "../view/FaxListFixture.h"

#include "client/app/commands/CommandWaiter.h"
#include "client/app/commands/FaxBroadcaster.h"
#include "client/app/commands/FaxCommandHost.h"
#include "client/app/commands/FaxCommandRouter.h"
#include "client/app/commands/FaxOcr.h"
#include "client/app/commands/FaxTiffExporter.h"
#include "client/app/commands/ListenInSwitches.h"
#include "client/app/commands/MailSender.h"
#include "client/app/send/SendConnections.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <deque>
#include <memory>
#include <ostream>

// Texts in failure messages as text, not as arrays of code units.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// Fakes of what the fax commands reach, recording what they are asked.
constexpr uint32_t kFixtureServerId = 3232235777u; // the fixture rows' server

// Knows one server only. A fax with another server ID gets an empty address, which is how a test
// makes a server the session cannot reach.
struct FakeCmdConnections : ISendConnections
{
    bool online = true, offlineLogin = false;
    QString address = u"10.0.0.1"_qs; // of the fixture rows' server
    bool IsOnline() const override { return online; }
    bool IsOfflineLogin() const override { return offlineLogin; }
    bool HasMainConnection() const override { return online; }
    // Does not follow `address`: a test that points `address` at a simulator changes only what
    // ServerAddressById returns.
    SendServer MainServer() const override { return {kFixtureServerId, u"10.0.0.1"_qs}; }
    int BoundServerCount() const override { return 0; }
    std::vector<SendServer> LoggedInServers() const override { return {MainServer()}; }
    QString ServerAddressById(uint32_t id) const override
    {
        return id == kFixtureServerId ? address : QString();
    }
    std::optional<QString> QueryBusy(const QString &) override { return std::nullopt; }
    bool SendCommand(const QString &, const QString &) override { return true; }
    bool StartUpload(const CFaxRecord &, const QString &) override { return true; }
};

// Answers each request with the next scripted reply (then with `otherwise`).
struct FakeWaiter : ICommandWaiter
{
    // Every request in order, also those answered by `when` or `otherwise`; an empty vector
    // therefore proves that nothing was sent.
    std::vector<std::pair<QString, QString>> requests; // server, request
    std::deque<CmdReply> script;
    // Answers for the requests that contain a text, before the script.
    std::vector<std::pair<QString, CmdReply>> when;
    // NoReply unless a test says otherwise, so a command that sends an unscripted request sees a
    // server that stays silent.
    CmdReply otherwise{CmdReply::NoReply, 0, {}};
    CmdReply SendAndWait(const QString &server, const QString &request) override
    {
        requests.emplace_back(server, request);
        // The first matching text wins and leaves `script` untouched, so scripted replies still
        // line up with the other requests.
        for (const auto &[text, reply] : when) {
            if (request.contains(text))
                return reply;
        }
        if (script.empty())
            return otherwise;
        // Copied, as pop_front destroys the element.
        CmdReply r = script.front();
        script.pop_front();
        return r;
    }
};

struct FakeHost : IFaxCommandHost
{
    QStringList calls; // what was shown or started, in order
    // A question is answered No until a test opts in.
    bool answerYes = false;
    bool dialogOk = true;
    QString recvList = u"bob,carol"_qs, names = u"bob,carol"_qs, remark;
    QString unconnected;
    int trayResets = 0, trayBlinks = 0;

    bool AskYesNo(const QString &text, const QString &) override
    {
        calls << u"ask "_qs + text;
        return answerYes;
    }
    void MessageBox(const QString &text, const QString &) override { calls << u"box "_qs + text; }
    void ResetTrayIcon() override { ++trayResets; }
    void StartTrayBlink() override { ++trayBlinks; }
    // The outputs are filled even when dialogOk is false, so the caller has to go by the return
    // value and not by the texts.
    bool RunDistributeDialog(QString *list, QString *chosen) override
    {
        calls << u"distribute"_qs;
        *list = recvList;
        *chosen = names;
        return dialogOk;
    }
    bool RunRemarkDialog(QString *text) override
    {
        // Logged before it is overwritten: the entry shows the text the dialog was opened with,
        // not the one it returns.
        calls << u"remark "_qs + *text;
        *text = remark;
        return dialogOk;
    }
    void RunToolDialog(UINT id) override { calls << u"tool "_qs + QString::number(id); }
    void OpenContacts(const QString &number, const QString &name) override
    {
        calls << u"contacts "_qs + number + u'|' + name;
    }
    void OpenSignatureLibrary() override { calls << u"signatures"_qs; }
    void StartViewer(const QString &argument) override { calls << u"viewer "_qs + argument; }
    void OpenReply(CFaxRecord *r) override { calls << u"reply "_qs + QString::number(r->m_Id); }
    QString UnconnectedBoundServers() const override { return unconnected; }
};

struct FakeBroadcaster : IFaxBroadcaster
{
    QStringList sent;
    void Broadcast(const QString &name, WPARAM taskId, LPARAM serverId) override
    {
        // One string per broadcast, such as "NAME 22 3232235777" for task 22 on the fixture's
        // server.
        sent << name + u' ' + QString::number(taskId) + u' ' + QString::number(serverId);
    }
};

struct FakeMail : IMailSender
{
    QString subject, note;
    std::vector<std::pair<QString, QString>> files;
    int sends = 0;
    // Keeps the last mail only; `sends` tells whether there were more. The result is 0 every time.
    int Send(const QString &s,
             const QString &n,
             const std::vector<std::pair<QString, QString>> &f) override
    {
        ++sends;
        subject = s;
        note = n;
        files = f;
        return 0;
    }
};

// Copies go to "/tmp/mail/<FILE_NAME>.tif"; records named in `failing` get none.
struct FakeExporter : IFaxTiffExporter
{
    QStringList failing;
    // Returns a path without writing a file there; a null string stands for a failed export.
    QString SaveAsTif(const CFaxRecord &r) override
    {
        return failing.contains(r.m_FileName) ? QString()
                                              : u"/tmp/mail/"_qs + r.m_FileName + u".tif"_qs;
    }
};

struct FakeSwitches : IListenInSwitches
{
    bool open = false, manual = false, onSending = false;
    QStringList calls;
    bool IsWindowOpen() const override { return open; }
    bool IsManual() const override { return manual; }
    void SetManual(bool on) override { manual = on; }
    void OpenWindow(const QString &file) override
    {
        open = true;
        calls << u"open "_qs + file;
    }
    void CloseWindow() override { calls << u"close"_qs; }
    bool IsOnSending() const override { return onSending; }
    void SetOnSending(bool on) override { onSending = on; }
};

// Writes the pages file and notes what the OCR folder held when the dialog ran.
struct FakeOcr : IFaxOcr
{
    QStringList calls;
    QStringList folderAtDialog; // the OCR folder's entries when the dialog ran
    QString text = u"recognised"_qs;
    bool WriteOcrPages(const QString &path, bool firstOnly) override
    {
        calls << u"write "_qs + QFileInfo(path).fileName() + (firstOnly ? u" first"_qs : u""_qs);
        QFile file(path);
        // True only if the file opened and all three bytes were written, so a path in a folder
        // that does not exist reports failure.
        return file.open(QIODevice::WriteOnly) && file.write("II*") == 3;
    }
    void ShowWait(const QString &t) override { calls << u"wait "_qs + t; }
    void HideWait() override { calls << u"unwait"_qs; }
    QString RunOcrDialog(const QString &image, bool silent, bool autoClose) override
    {
        // Listed now, because a check after the command could no longer tell which files were
        // there during the dialog.
        folderAtDialog = QDir(QFileInfo(image).path()).entryList(QDir::Files);
        // The flags appear as digits: "ocr 10" is silent without autoClose.
        calls << u"ocr "_qs + QString::number(silent) + QString::number(autoClose);
        return text;
    }
};

// The fax-list fixture with the commands hooked into its controller.
class FaxCommandsFixture : public FaxListFixture
{
public:
    // With another waiter than the fake one (a real connection).
    CFaxListController &OpenWithCommands(int permission = 6, ICommandWaiter *realWaiter = nullptr)
    {
        // The old router points to the controller and the services, so it goes before Open sets
        // the lists up anew.
        router.reset();
        Open(permission);
        FaxCommandServices s;
        s.lists = &C();
        s.net = &net;
        // A waiter passed in must outlive the router. A test whose waiter ends earlier opens again
        // with nullptr first, which puts the fake back.
        s.waiter = realWaiter ? realWaiter : &waiter;
        s.host = &host;
        s.launcher = &launcher;
        s.server = &server;
        s.broadcaster = &broadcaster;
        s.mail = &mail;
        s.exporter = &exporter;
        s.listenIn = &switches;
        s.ocr = &ocr;
        s.programFolder = ProgramFolder();
        // The account that the tests' remarks ("alice Replied ") and file folders ("alice/Recv/")
        // are built on.
        s.userName = u"alice"_qs;
        router = std::make_unique<CFaxCommandRouter>(s);
        // Comes last: commands sent through the controller need the router of this opening.
        C().SetRouter(router.get());
        return C();
    }
    // Through the controller, as the view's menus send it.
    void Command(UINT id) { C().OnCommand(id); }

    FakeCmdConnections net;
    FakeWaiter waiter;
    FakeHost host;
    FakeBroadcaster broadcaster;
    FakeMail mail;
    FakeExporter exporter;
    FakeSwitches switches;
    FakeOcr ocr;
    // Declared after the fakes and so destroyed before them; the router never holds pointers to
    // fakes that are already gone.
    std::unique_ptr<CFaxCommandRouter> router;
};
