// The user-interface services without widgets: message boxes from any thread, the GUI-thread
// hand-over, pickers and string tables.
#include "tests/platform/MessagesTestSupport.h"

#include "platform/image/ImageFormat.h"
#include "platform/kernel/QuitOnSignals.h"
#include "platform/messages/WinThread.h"
#include "platform/ui/Captions.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/FilePickerSpy.h"
#include "platform/ui/FolderPicker.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "tests/support/TempFolder.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace {

// A worker that runs one function on its own thread and ends.
class CFunctionThread : public CWinThread
{
public:
    explicit CFunctionThread(std::function<void()> fn)
        : m_fn(std::move(fn))
    {
        // The tests keep these objects on the stack, so the thread must not delete its own object
        // when it ends.
        m_bAutoDelete = FALSE;
    }
    // This body runs before m_fn is destroyed, so a function still running gets up to ten seconds
    // to finish with what it uses.
    ~CFunctionThread() override { Join(10000); }

protected:
    // Runs on the new thread, not on the one that called CreateThread.
    BOOL InitInstance() override
    {
        m_fn();
        // FALSE ends the thread without a message loop, so Join returns soon after the function
        // does.
        return FALSE;
    }

private:
    // The lambdas passed in capture the tests' locals by reference. Declare those locals before
    // the thread object, so that they outlive the join in its destructor.
    std::function<void()> m_fn;
};

TEST(MessageBoxService, WorkerBoxIsQueuedToTheGuiThreadAndNeverWaitedOn)
{
    // QCoreApplication keeps a reference to argc, so it has to be a variable that lives as long as
    // the application.
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    CMessageBoxSpy spy;
    // IDNO is unlike the IDOK expected from the worker's call, so the two show whether the answer
    // came from the spy or from the hand-over itself.
    spy.SetDefaultAnswer(IDNO);
    std::atomic<int> workerAnswer{0};
    CFunctionThread worker([&] {
        workerAnswer = MessageBox(0,
                                  QStringLiteral("Account or password is incorrect."),
                                  QStringLiteral("Orvane Message"),
                                  MB_OK);
    });
    ASSERT_TRUE(worker.CreateThread());
    // The GUI thread does not pump while it waits: a worker that waited would never end.
    ASSERT_EQ(worker.Join(5000), WAIT_OBJECT_0);
    EXPECT_EQ(workerAnswer, IDOK);
    // The worker has its answer already, yet no box has been shown: the request waits in the GUI
    // thread's queue until the pump below.
    EXPECT_EQ(spy.Count(), 0u);

    ASSERT_TRUE(PumpUntil([&] { return spy.Count() == 1; }));
    const auto call = spy.Calls().front();
    EXPECT_EQ(call.text, QStringLiteral("Account or password is incorrect."));
    EXPECT_EQ(call.caption, QStringLiteral("Orvane Message"));
    EXPECT_EQ(call.owner, 0);
    EXPECT_TRUE(call.onGuiThread);
}

// The two queued answers are used up in order. The third call finds the queue empty and gets IDOK,
// since no default was set.
TEST(MessageBoxService, GuiThreadBoxGetsTheScriptedAnswers)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    CMessageBoxSpy spy;
    spy.QueueAnswer(IDYES);
    spy.QueueAnswer(IDCANCEL);
    EXPECT_EQ(MessageBox(7, QStringLiteral("a"), QString(), MB_YESNO), IDYES);
    EXPECT_EQ(MessageBox(7, QStringLiteral("b"), QString(), MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBox(7, QStringLiteral("c"), QString(), MB_OK), IDOK);
    ASSERT_EQ(spy.Count(), 3u);
    EXPECT_EQ(spy.Calls()[1].flags, MB_OKCANCEL);
    EXPECT_EQ(spy.Calls()[0].owner, 7);
}

// A quit asked by a signal while a start-up step turns the loop, before the program's loop runs:
// the program's loop then does not start, and a box asked for afterwards (a timer's) is
// answered as refused without waiting for anyone. The quit stays for the rest of the run, so
// this runs in a process of its own; its exit code says what went wrong.
[[noreturn]] void QuitBeforeTheLoop()
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    // Has to exist before the raise below, because SIGTERM's default action would end the process.
    const QuitOnSignals quit;
    CMessageBoxSpy spy;
    spy.SetDefaultAnswer(IDYES);
    // Shows that a box still reaches the spy before the quit. It is also the one call that the
    // count at the end allows for.
    if (MessageBox(0, QStringLiteral("before"), QString(), MB_YESNO) != IDYES)
        std::_Exit(2);
    std::raise(SIGTERM);
    QElapsedTimer clock;
    clock.start();
    // The request may come through only as events are handled, so the loop turns until Asked() is
    // true, for five seconds at most.
    while (!QuitOnSignals::Asked() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!QuitOnSignals::Asked())
        std::_Exit(3);
    // Had the loop started, this would end it with another code.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(4); });
    if (QuitOnSignals::Exec() != 0)
        std::_Exit(4);
    // The refusal is Cancel where the box has that button, otherwise No or Abort, and OK when it
    // is the sole button. The spy's default, IDYES, is in none of the rows, so a box that got
    // through to the spy would be noticed.
    const std::pair<UINT, int> refusals[] = {{MB_OK, IDOK},
                                             {MB_OKCANCEL, IDCANCEL},
                                             {MB_YESNO, IDNO},
                                             {MB_YESNOCANCEL, IDCANCEL},
                                             {MB_RETRYCANCEL, IDCANCEL},
                                             {MB_ABORTRETRYIGNORE, IDABORT}};
    for (const auto &[flags, answer] : refusals) {
        // The icon bit is added so that the buttons have to be picked out of the flags: MB_YESNO
        // is 0x04 and arrives here as 0x24.
        if (MessageBox(0, QStringLiteral("after"), QString(), flags | MB_ICONQUESTION) != answer)
            std::_Exit(5);
    }
    // The count is still 1 if the six refused boxes bypassed the spy. _Exit skips destructors and
    // exit handlers, so nothing can replace this code.
    std::_Exit(spy.Count() == 1 ? 0 : 6);
}

TEST(MessageBoxService, AQuitAskedBeforeTheLoopRunsIsKeptAndOpensNoBox)
{
    // In this style the child starts the test program afresh and runs this test alone, instead of
    // going on from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(QuitBeforeTheLoop(), ::testing::ExitedWithCode(0), "");
}

// With no application object there is no GUI thread to queue for. The worker gets the spy's own
// IDRETRY, not the IDOK of a queued box, and the call is counted before anything is pumped.
TEST(MessageBoxService, WithoutAnApplicationTheBoxRunsOnTheCallingThread)
{
    CMessageBoxSpy spy;
    spy.SetDefaultAnswer(IDRETRY);
    std::atomic<int> answer{0};
    CFunctionThread worker(
        [&] { answer = MessageBox(0, QStringLiteral("x"), QString(), MB_RETRYCANCEL); });
    ASSERT_TRUE(worker.CreateThread());
    ASSERT_EQ(worker.Join(5000), WAIT_OBJECT_0);
    EXPECT_EQ(answer, IDRETRY);
    EXPECT_EQ(spy.Count(), 1u);
}

TEST(GuiThreadService, RunsOnTheGuiThreadOrGivesUpWithinItsBound)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    EXPECT_TRUE(IsGuiThread());

    std::atomic<bool> ranOnGui{false};
    std::atomic<BOOL> result{FALSE};
    CFunctionThread pumped(
        [&] { result = RunOnGuiThread([&] { ranOnGui = IsGuiThread(); }, 5000); });
    ASSERT_TRUE(pumped.CreateThread());
    // Waits by pumping, not with Join: a blocked GUI thread could not run the work, and the
    // worker's five seconds would pass in vain.
    ASSERT_TRUE(PumpUntil([&] { return !pumped.IsRunning(); }));
    EXPECT_TRUE(result);
    EXPECT_TRUE(ranOnGui);

    // The GUI thread is busy (not pumping): the worker gives up, and the work never runs later.
    std::atomic<bool> ranLate{false};
    // Set to TRUE so that the FALSE expected below must come from the second call.
    result = TRUE;
    CFunctionThread blocked([&] { result = RunOnGuiThread([&] { ranLate = true; }, 100); });
    ASSERT_TRUE(blocked.CreateThread());
    ASSERT_EQ(blocked.Join(5000), WAIT_OBJECT_0);
    EXPECT_FALSE(result);
    // The condition is never true, so this pumps for the full 30 ms, a chance for work left in the
    // queue to run if giving up had not withdrawn it.
    PumpUntil([] { return false; }, 30);
    EXPECT_FALSE(ranLate);
}

// A pause on the GUI thread lasts its time while timers and posted work are served; a worker
// just sleeps.
TEST(GuiThreadService, APauseKeepsTheGuiThreadServing)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    bool served = false;
    QTimer::singleShot(20, &app, [&] { served = true; });
    QElapsedTimer paused;
    paused.start();
    PauseKeepingWindowsAlive(300);
    // Ten milliseconds of slack below the 300 asked for. The 20 ms timer falls well inside the
    // pause, so it must have fired by now.
    EXPECT_GE(paused.elapsed(), 290);
    EXPECT_TRUE(served);

    std::atomic<qint64> workerPaused{0};
    CFunctionThread worker([&] {
        QElapsedTimer timer;
        timer.start();
        PauseKeepingWindowsAlive(100);
        workerPaused = timer.elapsed();
    });
    ASSERT_TRUE(worker.CreateThread());
    ASSERT_EQ(worker.Join(5000), WAIT_OBJECT_0);
    EXPECT_GE(workerPaused.load(), 95);
}

TEST(Pickers, SpyAnswersFromItsScriptAndRecordsRequests)
{
    EXPECT_TRUE(PickFiles(FileDialogRequest()).isEmpty()); // nothing installed: cancelled
    // The spy takes over the pickers from its construction on, so the call without a picker has to
    // come before it.
    CFilePickerSpy spy;
    // One queued entry is the whole answer to one request: the first PickFiles gets both files.
    // The second finds the script empty and returns nothing, as if cancelled, but is still
    // recorded.
    spy.QueueFiles({QStringLiteral("/tmp/a.tif"), QStringLiteral("/tmp/b.fax")});
    spy.QueueFolder(QStringLiteral("/home/u/Export"));
    FileDialogRequest request;
    request.multiSelect = true;
    request.filter = QStringLiteral("*.tif;*.fax|*.tif;*.fax|*.fax|*.fax|*.tif|*.tif||");
    EXPECT_EQ(PickFiles(request).size(), 2);
    EXPECT_TRUE(PickFiles(request).isEmpty());
    ASSERT_EQ(spy.FileRequests().size(), 2u);
    EXPECT_TRUE(spy.FileRequests()[0].multiSelect);
    // The folder was queued without a closing slash and comes back with one. A cancelled pick
    // stays empty and gets no slash, so callers can test for it.
    EXPECT_EQ(PickFolder(3, QStringLiteral("t"), QString()), QStringLiteral("/home/u/Export/"));
    EXPECT_EQ(PickFolder(3, QStringLiteral("t"), QString()), QString());
    EXPECT_EQ(spy.FolderRequests().at(0).owner, 3);
}

TEST(Pickers, ClassLibraryFiltersBecomeQtNameFilters)
{
    const struct
    {
        // Descriptions and patterns alternate between bars, and patterns are parted by semicolons.
        // The closing bar may be single or double, and a blank after a semicolon is dropped.
        const char *filter;
        // One Qt filter for each pair, its patterns parted by blanks. The type is looked up
        // without regard to case, while the pattern keeps its own: *.J2C gets the JPEG 2000 name.
        // An unknown type such as *.xyz keeps the pattern as its name, and a description without
        // patterns gives no filter.
        QStringList expected;
    } cases[] = {
        // Patterns standing as their own description are named after their type.
        {"*.tif|*.tif|*.pdf|*.pdf||",
         {QStringLiteral("TIFF image (*.tif)"), QStringLiteral("PDF document (*.pdf)")}},
        {"*.tif;*.fax|*.tif;*.fax|*.fax|*.fax||",
         {QStringLiteral("Supported files (*.tif *.fax)"), QStringLiteral("Fax file (*.fax)")}},
        {"Pictures|*.png; *.jpg|", {QStringLiteral("Pictures (*.png *.jpg)")}},
        {"|*.csv||", {QStringLiteral("CSV file (*.csv)")}},
        {"*.pcx|*.pcx|*.J2C|*.J2C||",
         {QStringLiteral("PCX picture (*.pcx)"), QStringLiteral("JPEG 2000 code stream (*.J2C)")}},
        {"*.xyz|*.xyz|*|*||", {QStringLiteral("*.xyz (*.xyz)"), QStringLiteral("* (*)")}},
        {"Lonely description||", {}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QtNameFilters(QString::fromUtf8(c.filter)), c.expected) << c.filter;
}

// The pictures' open filter offers every kind the image layer reads, each named by its type.
TEST(Pickers, PictureFilterNamesEachKindTheImageLayerReads)
{
    const QStringList filters = QtNameFilters(PictureOpenFilter());
    // Stops the test here if the list is too short, since front() below needs an entry.
    ASSERT_GT(filters.size(), 2);
    EXPECT_TRUE(filters.front().startsWith(QStringLiteral("Supported files (*.jpg *.tif")));
    QStringList kinds;
    // Entry 0 is the combined filter, so the single kinds start at 1.
    for (qsizetype i = 1; i < filters.size(); ++i) {
        // Takes the bare extension out of a filter: "PCX picture (*.pcx)" gives "pcx".
        const QString extension = DefaultSuffixOf(filters[i]);
        ASSERT_FALSE(extension.isEmpty()) << filters[i].toStdString();
        kinds.append(extension);
        EXPECT_NE(ImageFormatFromExtension(extension), CXIMAGE_FORMAT_UNKNOWN)
            << extension.toStdString();
        // A filter that starts with its own pattern is one whose type has no name, as with "*.xyz
        // (*.xyz)".
        EXPECT_FALSE(filters[i].startsWith(QStringLiteral("*."))) << filters[i].toStdString();
        EXPECT_TRUE(filters.front().contains(QStringLiteral("*.") + extension));
    }
    for (const char *added : {"pcx", "tga", "wbmp", "wmf", "jp2", "j2k", "jpc", "j2c", "pgx", "ras"})
        EXPECT_TRUE(kinds.contains(QLatin1String(added))) << added;
    EXPECT_FALSE(kinds.contains(QStringLiteral("emf")));
}

TEST(StringTables, LinesEscapesAndMalformedInput)
{
    // A line counts when it has a numeric id that fits, then a tab. The byte order mark and the
    // carriage return at a line's end are not part of the id or text.
    CStringTable table;
    const int taken = table.Parse(
        "\xEF\xBB\xBF"
        "10003\tOrvane Message\r\n"
        "# a comment\n"
        "\n"
        "51507\tLine one:\\r\\n%s\\r\\nTab\\there, slash \\\\ and \\q kept\n"
        "abc\tnot an id\n"
        "\tno id\n"
        "12 no tab\n"
        "99999999999\ttoo big\n"
        "7\tfirst\n"
        "7\tsecond\n"
        "8\ttrailing backslash \\\n"
        "9\t\xD0\x9E\xD1\x80\n"
        "10\t");
    // Taken are 10003, 51507, 7 twice, 8, 9 and 10. That makes seven lines but six ids, since a
    // repeated id counts each time. The comment, the blank line and the four malformed ones are
    // skipped without ending the parse.
    EXPECT_EQ(taken, 7);
    EXPECT_EQ(table.Get(10003), QStringLiteral("Orvane Message"));
    // The file holds a backslash and a letter, which become the control character. An unknown
    // escape such as \q keeps both its characters, and %s is left for the caller to fill.
    EXPECT_EQ(table.Get(51507),
              QStringLiteral("Line one:\r\n%s\r\nTab\there, slash \\ and \\q kept"));
    EXPECT_EQ(table.Get(7), QStringLiteral("second"));
    // A backslash at the end of a line has nothing to escape and stays as it is.
    EXPECT_EQ(table.Get(8), QStringLiteral("trailing backslash \\"));
    EXPECT_EQ(table.Get(9), QString::fromUtf8("\xD0\x9E\xD1\x80"));
    // Get returns an empty string both for an empty text and for an unknown id; Contains tells
    // them apart. This last line also shows that the closing newline is optional.
    EXPECT_TRUE(table.Contains(10));
    EXPECT_EQ(table.Get(10), QString());
    EXPECT_FALSE(table.Contains(12));
    EXPECT_EQ(table.Get(4242), QString());
}

TEST(StringTables, LanguageFallsBackTo1033PerString)
{
    TempFolder folder;
    folder.write(QStringLiteral("strings/Dunmere/1033.tsv"), "1\tOne\n2\tTwo\n");
    folder.write(QStringLiteral("strings/Dunmere/1049.tsv"), "2\t\xD0\x94\xD0\xB2\xD0\xB0\n");

    CStringTable russian;
    // The 1049 file lacks id 1, so that text comes from 1033, while id 2 is replaced by the
    // translation.
    ASSERT_TRUE(russian.Load(folder.path(), QStringLiteral("Dunmere"), 1049));
    EXPECT_EQ(russian.Get(1), QStringLiteral("One"));
    EXPECT_EQ(russian.Get(2), QString::fromUtf8("\xD0\x94\xD0\xB2\xD0\xB0"));

    CStringTable missingLanguage;
    // There is no 2052 file, but Load still succeeds on the 1033 table alone. It fails below,
    // where the program has no table in any language.
    ASSERT_TRUE(missingLanguage.Load(folder.path(), QStringLiteral("Dunmere"), 2052));
    EXPECT_EQ(missingLanguage.Get(2), QStringLiteral("Two"));

    CStringTable missingProgram;
    EXPECT_FALSE(missingProgram.Load(folder.path(), QStringLiteral("Lintrel"), 1033));
}

TEST(StringTables, AppTablesAndSharedCaptions)
{
    // Before any table is loaded the captions still read right.
    EXPECT_EQ(DefaultCaption(), QStringLiteral("Error"));
    EXPECT_EQ(MessageCaption(), QStringLiteral("Orvane Message"));

    TempFolder folder;
    folder.write(QStringLiteral("strings/Lintrel/1033.tsv"), "20010\tOrvane Message\n");
    folder.write(QStringLiteral("strings/Shared/1033.tsv"), "1\tError\n2\tOrvane Message\n");
    folder.write(QStringLiteral("strings/Shared/3082.tsv"), "2\tMensaje de Orvane\n");
    // The fallback works for each folder on its own. Lintrel has no 3082 table, so its 1033 one is
    // used, while Shared takes id 2 from 3082 and id 1 from 1033.
    ASSERT_TRUE(LoadAppStrings(folder.path(), QStringLiteral("Lintrel"), 3082));
    EXPECT_EQ(LoadString(20010), QStringLiteral("Orvane Message"));
    EXPECT_EQ(MessageCaption(), QStringLiteral("Mensaje de Orvane"));
    EXPECT_EQ(DefaultCaption(), QStringLiteral("Error"));
    // None of the tables written above holds this text, so it shows that a caption missing from
    // them still has a built-in wording.
    EXPECT_EQ(ErrorCaption(), QStringLiteral("Orvane Error"));
}

TEST(StringTables, DialogTextsFollowTheLanguageThroughTheTables)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    TempFolder folder;
    // "Normal" stands twice; the dialog text's translation is the one tr() gets.
    folder.write(QStringLiteral("strings/Dunmere/1033.tsv"),
                 "100000\tApply\n100001\tLine %1 of %2\n100002\tSame\n"
                 "10001\tNormal\n53822\tNormal\n100003\tNormal\n");
    folder
        .write(QStringLiteral("strings/Dunmere/1049.tsv"),
               "100000\t\xD0\x9F\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD0\xBD\xD0\xB8\xD1\x82\xD1\x8C\n"
               "100001\t%2: \xD0\xBB\xD0\xB8\xD0\xBD\xD0\xB8\xD1\x8F %1\n100002\tSame\n"
               "10001\tA\n53822\tB\n100003\tC\n");
    // Id 100000 stands in all three folders with different texts, so an English text must be
    // paired with its translation inside its own folder.
    folder.write(QStringLiteral("strings/Shared/1033.tsv"), "100000\t&Close\n");
    folder.write(QStringLiteral("strings/Shared/1049.tsv"),
                 "100000\t&\xD0\x97\xD0\xB0\xD0\xBA\xD1\x80\xD1\x8B\xD1\x82\xD1\x8C\n");
    // A shared library's dialog runs inside the program: its texts follow as well.
    folder.write(QStringLiteral("strings/Contacts/1033.tsv"), "100000\tGroups\n");
    folder.write(QStringLiteral("strings/Contacts/1049.tsv"),
                 "100000\t\xD0\x93\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD1\x8B\n");
    // The context "AnyDlg" appears in none of the tables: a text is found by its English wording,
    // whatever dialog asks for it.
    const auto tr = [](const char *text) { return QCoreApplication::translate("AnyDlg", text); };

    ASSERT_TRUE(LoadAppStrings(folder.path(), QStringLiteral("Dunmere"), 1049));
    EXPECT_EQ(tr("Apply"),
              QString::fromUtf8(
                  "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD0\xBD\xD0\xB8\xD1\x82\xD1\x8C"));
    // arg() fills the lowest-numbered marker first, wherever it stands: 3 goes to %1 and 4 to %2,
    // so the translation may swap their order.
    EXPECT_EQ(tr("Line %1 of %2").arg(3).arg(4),
              QString::fromUtf8("4: \xD0\xBB\xD0\xB8\xD0\xBD\xD0\xB8\xD1\x8F 3"));
    EXPECT_EQ(tr("&Close"),
              QString::fromUtf8("&\xD0\x97\xD0\xB0\xD0\xBA\xD1\x80\xD1\x8B\xD1\x82\xD1\x8C"));
    EXPECT_EQ(tr("Groups"), QString::fromUtf8("\xD0\x93\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD1\x8B"));
    EXPECT_EQ(tr("Same"), QStringLiteral("Same"));
    // "Normal" has the ids 10001, 53822 and 100003, translated as A, B and C. The text of 100003
    // has to win.
    EXPECT_EQ(tr("Normal"), QStringLiteral("C"));
    EXPECT_EQ(tr("Not in any table"), QStringLiteral("Not in any table"));
    // Qt's own dialogs speak the language too (its translations come with the system).
    EXPECT_NE(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("Print"));

    // Back to English, or to a language without tables: the code's own texts.
    for (int lcid : {1033, 1031}) {
        // Loading again must also take away the Russian texts of the earlier load. 1031 has no
        // tables here, yet the call succeeds through 1033.
        ASSERT_TRUE(LoadAppStrings(folder.path(), QStringLiteral("Dunmere"), lcid));
        EXPECT_EQ(tr("Apply"), QStringLiteral("Apply")) << lcid;
        EXPECT_EQ(tr("Groups"), QStringLiteral("Groups")) << lcid;
        EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("Print"));
    }
}

// The path starts from the running program's resolved link, so the result does not depend on the
// working directory. The build must have filled the bin folder first, or the loads fail.
TEST(StringTables, ShippedTablesCarryTheSharedCaptions)
{
    // The build copies resources/strings into the program folder, build/bin/ beside the
    // tests' build/tests/.
    const QString bin = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath()
                        + QStringLiteral("/../bin/");
    CStringTable shared, client, viewer;
    ASSERT_TRUE(shared.Load(bin, QStringLiteral("Shared"), 1033));
    ASSERT_TRUE(client.Load(bin, QStringLiteral("Dunmere"), 1033));
    ASSERT_TRUE(viewer.Load(bin, QStringLiteral("Lintrel"), 1033));
    // The same caption has a different id in each table: 2, 10003 and 20010. A change to one of
    // them in the resources has to be made here too.
    EXPECT_EQ(shared.Get(2), QStringLiteral("Orvane Message"));
    EXPECT_EQ(client.Get(10003), QStringLiteral("Orvane Message"));
    EXPECT_EQ(viewer.Get(20010), QStringLiteral("Orvane Message"));
}

} // namespace
