/*
 * Runs CPrintThrough against a fake host that records the calls in m_log and returns the outcomes
 * a test has set. Init turns a path or a list file into rows; Start then sends pictures to the
 * viewer, PDFs to lp and office documents to soffice, and the outcome ends up in the row's status.
 * Most checks compare the whole log, so an extra, missing or reordered call fails them. Host
 * fields have to be set before Start, because the core asks the host while it runs.
 */
#include "FakePrintThroughHost.h"
#include "tests/printing/TempListFolder.h"

#include "printing/handoff/HandOffList.h"
#include "printing/printthrough/PrintThrough.h"

#include "platform/ui/StringTable.h"

namespace {

// Gives each test a fresh host and core, and notes the status changes in the order they are
// reported.
class PrintThroughTest : public TempListFolder
{
protected:
    void SetUp() override
    {
        TempListFolder::SetUp();
        // The statuses and messages are compared with English text, so table 1033 has to be
        // loaded. A failed assertion here keeps the test body from running.
        ASSERT_TRUE(LoadAppStrings(QStringLiteral(ORVANE_RESOURCES_DIR "/"),
                                   QStringLiteral("Pemrith"),
                                   1033));
        // The status is read back from the row during the call, so the core has to store the new
        // text before it reports the change. An entry reads "1:Done" for the second row.
        m_core.m_rowChanged = [this](int row) {
            m_statuses.append(QStringLiteral("%1:%2").arg(row).arg(m_core.Rows()[row].status));
        };
    }

    // A faxfilelist of `paths` as the client or the file-manager action writes it.
    QString FaxList(const QStringList &paths)
    {
        return CHandOffList::Write(CHandOffList::FaxListPrefix, paths);
    }
    // The documents of the viewer list files, in the order they were handed over.
    QList<QStringList> ViewerDocuments()
    {
        // Reading deletes the list files, so a second call over the same names would not find them
        // again. A test that goes on to a second run clears m_viewerLists first.
        QList<QStringList> lists;
        for (const QString &list : m_host.m_viewerLists)
            lists.append(CHandOffList::ReadAndDelete(list).documents);
        return lists;
    }

    // Members are built in the order they are declared, so m_host has to stay above m_core, which
    // is handed it on construction.
    FakePrintThroughHost m_host;
    CPrintThrough m_core{m_host, QStringLiteral("/opt/orvane/")};
    QStringList m_statuses;
};

} // namespace

TEST_F(PrintThroughTest, TakesTheDocumentsOfTheCommandLine)
{
    // Init reports false when nothing is left to show: an empty command line, or a single path
    // without an extension.
    EXPECT_FALSE(m_core.Init(QString()));
    EXPECT_FALSE(m_core.Init(QStringLiteral("/home/ann/folder")));

    const QString list = FaxList(
        {QStringLiteral("/d/a b.pdf"), QStringLiteral("/d/folder"), QStringLiteral("/d/c.xyz")});
    ASSERT_TRUE(m_core.Init(list));
    EXPECT_FALSE(QFile::exists(list));
    // Entries counts what the list named, 3, while the folder gets no row, leaving 2. The file of
    // unknown type keeps its row so that the user sees it was not taken.
    EXPECT_EQ(m_core.Entries(), 3);
    ASSERT_EQ(m_core.Rows().size(), 2);
    EXPECT_EQ(m_core.Rows()[0].path, u"/d/a b.pdf");
    EXPECT_EQ(m_core.Rows()[0].status, u"Supported");
    EXPECT_EQ(m_core.Rows()[1].status, u"Not supported");
    // Grey text for what cannot be handled, the list's own colour otherwise.
    EXPECT_EQ(m_core.RowTextColor(0), DWORD(-1));
    EXPECT_EQ(m_core.RowTextColor(1), 0x00A5A5A5u);

    // A second Init replaces the earlier rows instead of adding to them. The path is taken whole
    // in spite of its space, and the extension matches in capitals.
    ASSERT_TRUE(m_core.Init(QStringLiteral("/d/one document.DOCX")));
    ASSERT_EQ(m_core.Rows().size(), 1);
    EXPECT_EQ(m_core.Rows()[0].type, 1000);
}

TEST_F(PrintThroughTest, StartsAtOnceForOneSupportedDocumentAndMergesOnlyPictures)
{
    struct Case
    {
        QStringList documents;
        bool atOnce;
        bool mergeBox;
    };
    // Starting at once needs exactly one supported document, whatever else is listed: a.pdf with
    // b.odt starts, two pictures do not. The merge box needs at least two documents, all of them
    // pictures, so adding c.odt to the two pictures takes it away again.
    const Case cases[] = {
        {{"/d/a.pdf"}, true, false},
        {{"/d/a.pdf", "/d/b.odt"}, true, false},
        {{"/d/a.png", "/d/b.jpg"}, false, true},
        {{"/d/a.png", "/d/b.jpg", "/d/c.odt"}, false, false},
        {{"/d/a.png"}, true, false},
        {{"/d/a.png", "/d/b.pdf"}, false, false},
        {{"/d/a.odt", "/d/b.xyz"}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.documents.join(u' ').toStdString());
        ASSERT_TRUE(m_core.Init(FaxList(c.documents)));
        EXPECT_EQ(m_core.StartsAtOnce(), c.atOnce);
        EXPECT_EQ(m_core.ShowsMergeBox(), c.mergeBox);
    }
}

TEST_F(PrintThroughTest, PicturesGoToTheViewerMergedOrEachOnItsOwn)
{
    const QStringList pictures{QStringLiteral("/d/a.png"), QStringLiteral("/d/b.TIF")};
    ASSERT_TRUE(m_core.Init(FaxList(pictures)));
    // Merging means one viewer start with one list that holds both pictures in their order, hence
    // a single log entry.
    EXPECT_TRUE(m_core.Start(true));
    EXPECT_EQ(m_host.m_log, QStringList{QStringLiteral("viewer /opt/orvane/Lintrel")});
    EXPECT_EQ(ViewerDocuments(), QList<QStringList>{pictures});
    // A repeated Start still returns true but must not hand the pictures over again, so the log
    // stays at one entry.
    EXPECT_TRUE(m_core.Start(true)); // once only
    EXPECT_EQ(m_host.m_log.size(), 1);

    m_host.m_viewerLists.clear();
    // The first core has already run, so the unmerged case needs a new one. It writes one list per
    // picture.
    CPrintThrough separate(m_host, QStringLiteral("/opt/orvane/"));
    ASSERT_TRUE(separate.Init(FaxList(pictures)));
    EXPECT_TRUE(separate.Start(false));
    EXPECT_EQ(ViewerDocuments(),
              (QList<QStringList>{{QStringLiteral("/d/a.png")}, {QStringLiteral("/d/b.TIF")}}));
    EXPECT_EQ(separate.Rows()[1].status, u"Done");
}

TEST_F(PrintThroughTest, APdfIsPrintedWithLpAndWaitsForThePrinterSide)
{
    ASSERT_TRUE(m_core.Init(FaxList({QStringLiteral("/d/a.png"), QStringLiteral("/d/r.pdf")})));
    // A picture beside a PDF offers no merge box, so this passes false.
    EXPECT_TRUE(m_core.Start(m_core.ShowsMergeBox()));
    // The reset has to come before lp runs: it drops a signal left by an earlier job, while a
    // later reset could drop the signal of this one. The picture has no wait, since its row is
    // done once the viewer has started.
    EXPECT_EQ(m_host.m_log,
              (QStringList{QStringLiteral("viewer /opt/orvane/Lintrel"),
                           QStringLiteral("reset"),
                           QStringLiteral("run /usr/bin/lp -d Orvane_Printer /d/r.pdf (30000)"),
                           QStringLiteral("wait 20000")}));
    EXPECT_EQ(m_statuses,
              (QStringList{QStringLiteral("0:Processing"),
                           QStringLiteral("0:Done"),
                           QStringLiteral("1:Processing"),
                           QStringLiteral("1:Done")}));
    EXPECT_EQ(ViewerDocuments(), QList<QStringList>{{QStringLiteral("/d/a.png")}});
}

TEST_F(PrintThroughTest, FailuresShowAsSuchNeverAsDone)
{
    using Run = IPrintThroughHost::RunResult;
    struct Case
    {
        const char *name;
        const char *document;
        Run run;
        bool printDoneComes;
        bool lpFound;
        bool viewerStarts;
        const char *status;
    };
    // Each case breaks one thing and leaves the rest working. The signal is set to come even where
    // lp fails, so those rows show that lp's own result decides and a signal cannot turn it into
    // "Done". "Timed out" has two sources: lp itself, or the wait for the signal after lp
    // succeeded.
    const Case cases[] = {
        {"no signal from the printer side", "/d/r.pdf", Run::Done, false, true, true, "Timed out"},
        {"lp refuses the job", "/d/r.pdf", Run::Failed, true, true, true, "Failed"},
        {"lp hangs", "/d/r.pdf", Run::TimedOut, true, true, true, "Timed out"},
        {"lp does not start", "/d/r.pdf", Run::NotStarted, true, true, true, "Failed"},
        {"no lp", "/d/r.pdf", Run::Done, true, false, true, "Failed"},
        {"the viewer does not start", "/d/p.gif", Run::Done, true, true, false, "Failed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakePrintThroughHost host;
        host.m_runResult = c.run;
        host.m_printDoneComes = c.printDoneComes;
        host.m_viewerStarts = c.viewerStarts;
        // With the table emptied the host finds no lp, so the run result set above never comes
        // into play.
        if (!c.lpFound)
            host.m_found.clear();
        CPrintThrough core(host, QStringLiteral("/opt/orvane/"));
        ASSERT_TRUE(core.Init(QString::fromLatin1(c.document)));
        EXPECT_FALSE(core.Start(false));
        EXPECT_EQ(core.Rows()[0].status, QString::fromLatin1(c.status));
        // The wait is expected only after an lp run that succeeded. Of these cases that is the
        // first alone; waiting after a failed start would hold the user up for a signal that is
        // not due.
        EXPECT_EQ(host.m_log.contains(QStringLiteral("wait 20000")),
                  c.run == Run::Done && c.lpFound && c.viewerStarts
                      && QByteArray(c.document).endsWith(".pdf"));
    }
    // The viewer that did not start leaves no list behind.
    EXPECT_TRUE(Lists(QStringLiteral("viewfilelist")).isEmpty());
}

TEST_F(PrintThroughTest, OfficeDocumentsGoThroughLibreOfficeWhenItIsThere)
{
    // Finding soffice is what opens this route; without it the same kinds of document end in a
    // message.
    m_host.m_found.insert(QStringLiteral("soffice"), QStringLiteral("/usr/bin/soffice"));
    ASSERT_TRUE(m_core.Init(FaxList({QStringLiteral("/d/a.xlsx"), QStringLiteral("/d/b.HTML")})));
    EXPECT_TRUE(m_core.Start(false));
    // Each document has its own reset, run and wait, so the signal of the first cannot end the
    // wait for the second. The limit for soffice is 120000, against 30000 for lp.
    EXPECT_EQ(m_host.m_log,
              (QStringList{
                  QStringLiteral("reset"),
                  QStringLiteral("run /usr/bin/soffice --headless --norestore -pt Orvane_Printer "
                                 "/d/a.xlsx (120000)"),
                  QStringLiteral("wait 20000"),
                  QStringLiteral("reset"),
                  QStringLiteral("run /usr/bin/soffice --headless --norestore -pt Orvane_Printer "
                                 "/d/b.HTML (120000)"),
                  QStringLiteral("wait 20000"),
              }));
}

TEST_F(PrintThroughTest, WithoutLibreOfficeTheKindThatCannotBeFaxedIsNamed)
{
    const struct
    {
        const char *document;
        const char *message;
    } cases[] = {
        {"/d/a.doc", "Couldn't start Word."},
        {"/d/a.rtf", "Couldn't start Word."},
        {"/d/a.csv", "Couldn't start Excel."},
        {"/d/a.pps", "Couldn't start PowerPoint."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.document);
        FakePrintThroughHost host;
        CPrintThrough core(host, QStringLiteral("/opt/orvane/"));
        ASSERT_TRUE(core.Init(QString::fromLatin1(c.document)));
        EXPECT_FALSE(core.Start(false));
        // The message is the whole log: nothing is reset, run or waited for, and the document is
        // not passed to lp instead.
        EXPECT_EQ(host.m_log, QStringList{u"message "_qs + QString::fromLatin1(c.message)});
        EXPECT_EQ(core.Rows()[0].status, u"Failed");
    }
    // Found but not startable: the same message.
    m_host.m_found.insert(QStringLiteral("soffice"), QStringLiteral("/usr/bin/soffice"));
    m_host.m_runResult = IPrintThroughHost::RunResult::NotStarted;
    ASSERT_TRUE(m_core.Init(QStringLiteral("/d/a.ppt")));
    EXPECT_FALSE(m_core.Start(false));
    EXPECT_EQ(m_host.m_log.last(), u"message Couldn't start PowerPoint.");
}

TEST_F(PrintThroughTest, WithoutTheFaxPrinterItSaysOnceWhatIsMissingAndHowToInstallIt)
{
    // The queue is checked only when lpstat is found; the tests that leave it out have no such
    // entry in their logs.
    m_host.m_found.insert(QStringLiteral("lpstat"), QStringLiteral("/usr/bin/lpstat"));
    m_host.m_runResult = IPrintThroughHost::RunResult::Failed; // lpstat: no such queue
    ASSERT_TRUE(m_core.Init(FaxList({QStringLiteral("/d/r.pdf"), QStringLiteral("/d/l.docx")})));
    EXPECT_FALSE(m_core.Start(false));
    // The installer of the folder the programs lie in.
    const QString message = QStringLiteral("message ") + LoadString(CPrintThrough::IdsNoFaxPrinter)
                            + QStringLiteral("\n\n    sudo /opt/orvane/Kelmark install");
    // The queue is asked about for each document, but the message comes once. The check goes ahead
    // of the choice of program, so l.docx brings no "Couldn't start Word." although soffice is
    // absent too.
    EXPECT_EQ(m_host.m_log,
              (QStringList{QStringLiteral("run /usr/bin/lpstat -p Orvane_Printer (10000)"),
                           message,
                           QStringLiteral("run /usr/bin/lpstat -p Orvane_Printer (10000)")}));
    EXPECT_TRUE(LoadString(CPrintThrough::IdsNoFaxPrinter).contains(u"Orvane Printer"_qs));
    EXPECT_EQ(m_core.Rows()[0].status, LoadString(CPrintThrough::IdsFailed));
    EXPECT_EQ(m_core.Rows()[1].status, LoadString(CPrintThrough::IdsFailed));

    // With the queue there, the document is printed as before.
    FakePrintThroughHost host;
    host.m_found.insert(QStringLiteral("lpstat"), QStringLiteral("/usr/bin/lpstat"));
    CPrintThrough core(host, QStringLiteral("/opt/orvane/"));
    ASSERT_TRUE(core.Init(QStringLiteral("/d/r.pdf")));
    EXPECT_TRUE(core.Start(false));
    EXPECT_EQ(host.m_log.value(0), QStringLiteral("run /usr/bin/lpstat -p Orvane_Printer (10000)"));
    // Entry 0 is the queue check and entry 1 the reset, which puts lp at 2. value() gives an empty
    // string past the end, so a short log fails the comparison instead of reading out of range.
    EXPECT_EQ(host.m_log.value(2),
              QStringLiteral("run /usr/bin/lp -d Orvane_Printer /d/r.pdf (30000)"));
}

TEST(PrintThroughInstallCommand, NamesTheInstallerOfTheFolderQuotedForAShell)
{
    const struct
    {
        const char *folder;
        const char *command;
    } cases[] = {
        {"/usr/lib/orvane/", "sudo /usr/lib/orvane/Kelmark install"},
        {"/opt/orvane-2.2/", "sudo /opt/orvane-2.2/Kelmark install"},
        {"/opt/My Fax/", "sudo '/opt/My Fax/Kelmark' install"},
        {"/opt/ann's $fax/", "sudo '/opt/ann'\\''s $fax/Kelmark' install"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CPrintThrough::InstallCommand(QString::fromUtf8(c.folder)),
                  QString::fromUtf8(c.command));
}
