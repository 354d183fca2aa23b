/*
 * Gives tests of the fax-list controller a database in a temporary folder and fakes for its
 * surroundings. A test adds rows with SQL, calls Open to build a controller over that database,
 * drives it through C(), then reads what the fakes recorded or what a column now holds. The fakes
 * are plain public members: a test sets some fields as answers, such as contacts or pages, and
 * reads others as records of calls. One set of fakes and folders serves every controller a fixture
 * opens.
 */
#pragma once

#include "client/app/view/FaxListClock.h"
#include "client/app/view/FaxListCommands.h"
#include "client/app/view/FaxListController.h"
#include "client/app/view/FaxListLauncher.h"
#include "client/app/view/FaxListServer.h"
#include "client/app/view/FaxListUi.h"
#include "client/app/view/ListenInRecorder.h"
#include "client/store/FaxRecord.h"
#include "tests/support/TempFolder.h"

#include <QHash>
#include <QMap>
#include <QStringList>

#include <memory>
#include <vector>

// Fakes of everything around the fax-list controller; they record what it asks for.
struct FakeFaxListUi : IFaxListUi
{
    QStringList splash;
    int splashHidden = 0;
    QStringList errors; // "text|caption"
    // The value -1 means Exit was not called, so an exit with code 0 can be told from none.
    int exitCode = -1;
    int shownList = 0;
    QString status;
    QStringList toasts;
    int trayResets = 0;
    std::vector<int> treeSelections;
    int dragBegun = 0, dragEnded = 0;
    QHash<QString, QString> contacts;
    QHash<QString, QString> reasons;

    void ShowSplash(const QString &text) override { splash << text; }
    void HideSplash() override { ++splashHidden; }
    void ErrorBox(const QString &text, const QString &caption) override
    {
        // ErrorBox("No line", "Fax") is kept as "No line|Fax", so one comparison checks both.
        errors << text + u'|' + caption;
    }
    void Exit(int code) override { exitCode = code; }
    void ShowList(int listId) override { shownList = listId; }
    void SetStatusText(const QString &text) override { status = text; }
    void Toast(const QString &text, int mode, int show, int stay, int hide, int step) override
    {
        // The numbers stand in parameter order before the text: Toast("Hi", 1, 2, 3, 4, 5) is kept
        // as "1,2,3,4,5:Hi".
        toasts << QString::asprintf("%d,%d,%d,%d,%d:", mode, show, stay, hide, step) + text;
    }
    void ResetTrayIcon() override { ++trayResets; }
    bool SelectFolderById(int id) override
    {
        // Reports success for any ID, even one that no folder has, so the path for a failed
        // selection is not reached through this fake.
        treeSelections.push_back(id);
        return true;
    }
    void BeginFolderDrag() override { ++dragBegun; }
    void EndFolderDrag() override { ++dragEnded; }
    QString FindContactNameByNumber(const QString &number) override
    {
        // A number missing from contacts gives an empty name, the default of QHash::value.
        return contacts.value(number);
    }
    // An issue without an entry in reasons comes back unchanged, so a test that fills nothing in
    // sees the raw issue.
    QString FailReasonText(const QString &issue) override { return reasons.value(issue, issue); }
};

struct FakeFaxListServer : IFaxListServer
{
    std::vector<std::pair<int, QString>> reports; // record ID, state
    int polls = 0;
    int resetSlices = 0;
    int nextUploads = 0;
    int sentFaxWorks = 0;
    void ReportFaxState(const CFaxRecord &r, const QString &state) override
    {
        // Only the ID and the state are stored, so the entry stays usable after the record itself
        // is gone.
        reports.emplace_back(r.m_Id, state);
    }
    void OnStatusPoll() override { ++polls; }
    void OnResetSlice() override { ++resetSlices; }
    void OnNextUpload() override { ++nextUploads; }
    void OnSentFaxWork() override { ++sentFaxWorks; }
    QString ServerAddress() const override { return u"127.0.0.1"_qs; }
};

struct FakeFaxListLauncher : IFaxListLauncher
{
    std::vector<int> opened; // record IDs
    int emptied = 0;
    int pages = 0;
    // The record is read at once and its pointer is not kept; it must not be null.
    void OpenFaxInFrame(CFaxRecord *r) override { opened.push_back(r->m_Id); }
    std::vector<std::pair<int, int>> viewed; // record ID, mode
    void OpenFaxInViewer(CFaxRecord *r, int mode) override { viewed.emplace_back(r->m_Id, mode); }
    void EmptyDocument() override { ++emptied; }
    int DocumentPageCount() const override { return pages; }
};

struct FakeFaxListCommands : IFaxListCommands
{
    std::vector<UINT> ids;
    void OnCommand(UINT id) override { ids.push_back(id); }
};

struct FakeFaxListClock : IFaxListClock
{
    // Time stands still until a test assigns another value.
    COleDateTime now{2026, 3, 4, 12, 0, 0};
    QMap<UINT, int> timers; // armed timers and their intervals
    COleDateTime Now() const override { return now; }
    // Arming an armed timer replaces its interval, so an ID occurs once. Nothing fires here: a
    // test has to deliver the timer event itself.
    void SetTimer(UINT id, int ms) override { timers[id] = ms; }
    void KillTimer(UINT id) override { timers.remove(id); }
};

struct FakeListenIn : IListenInRecorder
{
    bool open = false, manual = false, onSending = false;
    int taskId = 0;
    QStringList calls;
    bool IsWindowOpen() const override { return open; }
    bool IsManual() const override { return manual; }
    bool IsOnSending() const override { return onSending; }
    int RecordedTaskId() const override { return taskId; }
    void StartRecording(int id, const QString &target, const QString &file) override
    {
        open = true;
        taskId = id;
        calls << u"start "_qs + QString::number(id) + u' ' + target + u' ' + file;
    }
    // Clears the task but leaves the window flag alone: after a start and a finish, IsWindowOpen
    // is still true and RecordedTaskId is 0.
    void FinishRecording(const QString &file) override
    {
        taskId = 0;
        calls << u"finish "_qs + file;
    }
};

// One FAXLIST row for the fixture database; the defaults are an unread fax for "alice".
struct FaxRow
{
    int taskId = 0;
    // Too large for a signed 32-bit integer; a double holds it exactly.
    double serverId = 3232235777.0;
    int status = 11;
    int priority = 2;
    QString cid, phone;
    int pageTotal = 1, pageSended = 0, dialTotal = 0, dialAlready = 0;
    QString dateTime = u"2026-03-04 05:06:07"_qs;
    QString plan;
    QString remark, issue;
    QString fileName = u"f.fax"_qs;
    QString receiver = u"alice"_qs;
    QString sender = u"bob"_qs;
    int isDel = 0;
};

// A program folder with its database, an install folder with the template database, and the
// client's string tables loaded; rows are written with SQL, the controller is made on demand.
class FaxListFixture
{
public:
    FaxListFixture();
    ~FaxListFixture();

    QString DbPath() const { return m_folder.file(u"Fax.fdb"_qs); }
    QString ProgramFolder() const { return m_folder.path(); }
    QString InstallFolder() const { return m_install.path(); }
    // Inserts the row (copies times, in one transaction); the last ID.
    int Add(const FaxRow &row, int copies = 1);
    // One value of a row, by SQL.
    QString Column(int id, const char *column) const;
    void Exec(const QString &sql) const;

    // A fresh controller over the database, opened and shown (the previous one goes first).
    CFaxListController &Open(int permission = 6);
    // Needs an earlier Open, as the pointer is null before it. A reference kept from before a
    // second Open dangles, because that call destroys the old controller.
    CFaxListController &C() { return *m_controller; }
    void Select(int listId, std::initializer_list<int> rows);
    int RowOf(int listId, int id) const;

    FakeFaxListUi ui;
    FakeFaxListServer server;
    FakeFaxListLauncher launcher;
    FakeFaxListCommands commands;
    FakeFaxListClock clock;
    FakeListenIn listenIn;

private:
    TempFolder m_folder;
    TempFolder m_install;
    // Declared last and so destroyed first, while the fakes and both folders still exist.
    std::unique_ptr<CFaxListController> m_controller;
};
