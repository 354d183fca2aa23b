// The client program as its main() builds it, run against the fax-server simulator in a program
// folder of its own (ORVANE_HOME), with the options a user saved in UserSetting.ini: what the
// options do is looked for where a user would look, in the export folders and the fax table.

#include "client/store/FaxHeader.h"
#include "client/store/FaxRecord.h"
#include "contacts/ContactList.h"
#include "platform/messages/Messages.h"
#include "tests/support/FaxSimProcess.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <functional>

#include <unistd.h>

#include <sqlite3.h>

namespace {

constexpr LONG kClientMarker = LONG(0xFAFA00FC);
constexpr UINT ID_CONTACTS = 1114;

// The stored form of the password "demo", as the client sends it.
constexpr char16_t kStoredDemo[]
    = u"fe01ce2a7fbac8fafaed7c982a04e2298797f4405706c2b65ba8dd5e4ee599d2471497b0948f4443ebd504"
      u"bf19c576b47cd840548bea04ab7f84d04476a4ffda";

// Every file below the folder, relative to it.
QStringList FilesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// A column of the program folder's fax table, of the row that `where` picks.
QString ColumnOf(const QString &database, const char *column, const QString &where)
{
    sqlite3 *db = nullptr;
    QString value = u"<none>"_qs;
    const QByteArray sql = QByteArray("SELECT ") + column + " FROM FAXLIST WHERE " + where.toUtf8();
    if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
            if (sqlite3_step(st) == SQLITE_ROW) {
                const auto *text = sqlite3_column_text(st, 0);
                value = text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString();
            }
            sqlite3_finalize(st);
        }
    }
    sqlite3_close(db);
    return value;
}

// The REMARK of the fax with the task id in the program folder's fax table.
QString RemarkOf(const QString &database, int taskId)
{
    return ColumnOf(database, "REMARK", u"TASK_ID = %1"_qs.arg(taskId));
}

// A data folder as scripts/run lays it out (the client reads its own files from the scripted
// build's install folder), the simulator pushing one fax from a number the
// address book knows (its page reads as text), and the account logged in by itself.
class ClientRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid() && runtime.isValid() && out.isValid());
        ASSERT_TRUE(QDir().mkpath(runtime.file(u"run"_qs)));
        QFile::setPermissions(runtime.file(u"run"_qs),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(u"ORVANE_HOME"_qs, home.path());
        env.insert(u"XDG_CONFIG_HOME"_qs, runtime.file(u"config"_qs));
        env.insert(u"XDG_RUNTIME_DIR"_qs, runtime.file(u"run"_qs));
        env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);

        ASSERT_TRUE(
            runtime.write(u"push.txt"_qs,
                          u"faxfile 1001 %1 %2 5550101 Harbour\n"_qs.arg(account, page).toUtf8()));
        ASSERT_TRUE(QDir().mkpath(runtime.file(u"up"_qs)));
        ASSERT_TRUE(sim.start(
            QStringList{u"--account"_qs,
                        account + u":"_qs + QString::fromUtf16(kStoredDemo) + u":7:801"_qs,
                        u"--recv-commands"_qs,
                        runtime.file(u"push.txt"_qs),
                        u"--send-status"_qs,
                        u"2"_qs,
                        u"--upload-dir"_qs,
                        runtime.file(u"up"_qs)}
            + ExtraSimOptions()));
        QProcess login;
        login.setProcessEnvironment(env);
        login.start(BuildBinFolder() + u"orvane-demo-login"_qs,
                    {home.path(), sim.address(), account, u"demo"_qs});
        ASSERT_TRUE(login.waitForFinished(30000));
        ASSERT_EQ(login.exitCode(), 0);

        CContactList contacts;
        ASSERT_TRUE(contacts.Init(home.file(u"FaxFiles/%1/Contacts.dat"_qs.arg(account))));
        CContactGroupList groups;
        contacts.GetGroupList(&groups);
        ASSERT_FALSE(groups.empty());
        auto item = std::make_unique<CContactItem>();
        item->sFormatName = u"Harbour Office"_qs;
        item->sFaxNumW = u"5550101"_qs;
        item->nGroupID = groups.at(0)->nID;
        ASSERT_TRUE(contacts.AddContact(item.get()));
        item.release(); // the list owns it now
        contacts.DeInit();
    }

    // Further options of the simulator.
    virtual QStringList ExtraSimOptions() { return {}; }

    // Runs the client until it has taken its picture (once `faxes` rows are in My Inbox, or
    // after 30 s), doing `meanwhile` while it runs; what it printed.
    QString RunClient(int faxes,
                      const QString &sendFile = QString(),
                      const std::function<void()> &meanwhile = nullptr)
    {
        QProcess client;
        QProcessEnvironment run = env;
        run.insert(u"ORVANE_SCREENSHOT"_qs, runtime.file(u"shot.png"_qs));
        run.insert(u"ORVANE_SCREENSHOT_FAXES"_qs, QString::number(faxes));
        if (!sendFile.isEmpty())
            run.insert(u"ORVANE_SEND_FILE"_qs, sendFile);
        client.setProcessEnvironment(run);
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start(ScriptedBinFolder() + u"Dunmere"_qs, QStringList());
        if (meanwhile)
            meanwhile();
        if (!client.waitForFinished(100000))
            return u"<still running>"_qs;
        return QString::fromUtf8(client.readAllStandardOutput());
    }

    const QString page = BuildBinFolder() + u"res/OCRTest.tif"_qs;
    // An account of this test alone: whatever a library would file under the build's folder
    // for it could only come from this run.
    const QString account = u"run%1"_qs.arg(::getpid());
    TempFolder home, runtime, out;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    FaxSimProcess sim;
};

TEST_F(ClientRun, ReceivedFaxesExportByContactNameAndSentFaxesAsPdf)
{
    const QString recvExport = out.file(u"recv/"_qs), sentExport = out.file(u"sent/"_qs);
    ASSERT_TRUE(
        home.write(u"UserSetting.ini"_qs,
                   u"[AutoExportOptions]\n"
                   "RecvFaxAutoSaveAs=1\nRecvFaxAutoSaveAsPath=%1\nRecvFaxAutoSaveAsType=0\n"
                   "RecvFaxAutoSaveAsSubFolder=2\nRecvFaxSaveSubfolder=0\n"
                   "SendFaxAutoSaveAs=1\nSendFaxAutoSaveAsPath=%2\nSendFaxAutoSaveAsType=1\n"
                   "SendFaxAutoSaveAsSubFolder=0\nSendFaxSaveSubfolder=0\n"_qs
                       .arg(recvExport, sentExport)
                       .toUtf8()));
    // The fax the viewer hands over: a real page, so that it converts.
    TempFolder viewer;
    QFile pageFile(page);
    ASSERT_TRUE(pageFile.open(QIODevice::ReadOnly));
    ASSERT_TRUE(viewer.write(u"draft0001.fax"_qs, pageFile.readAll()));
    CFaxRecord record;
    record.m_DialTotal = 3;
    record.m_PageTotal = 1;
    FAX_HEADER header;
    record.ToHeader(&header);
    ASSERT_TRUE(viewer.write(u"draft0001.fax.ffd"_qs, MakeFaxSidecar(header, u"Anna <0123>"_qs)));

    const QString said = RunClient(1, viewer.file(u"draft0001.fax"_qs));
    ASSERT_TRUE(said.contains(u"SENT outbox=1 sent=1"_qs)) << said.toStdString();

    // Filed under the name the address book gives the number, not under the number.
    const QStringList received = FilesBelow(recvExport);
    ASSERT_EQ(received.size(), 1) << received.join(u' ').toStdString();
    EXPECT_TRUE(received.front().startsWith(u"Harbour Office/"_qs))
        << received.front().toStdString();

    // The sent fax converted by the program's tiff2pdf.
    const QStringList sent = FilesBelow(sentExport);
    ASSERT_EQ(sent.size(), 1) << sent.join(u' ').toStdString();
    EXPECT_TRUE(sent.front().endsWith(u"(Anna).pdf"_qs)) << sent.front().toStdString();
    QFile pdf(sentExport + sent.front());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
}

TEST_F(ClientRun, RecogniseEveryReceivedFaxWritesItsRemark)
{
    ASSERT_TRUE(home.write(u"UserSetting.ini"_qs,
                           "[OcrOptions]\nMakeDefParams=1\nAutoRemark=1\nAutoRotate=0\n"
                           "AutoCutHeadTail=0\n"));
    // Two rows never come: the client runs its full 30 s, time enough for the recognition.
    const QString said = RunClient(2);
    ASSERT_TRUE(said.contains(u"SCREENSHOT saved inbox=1"_qs)) << said.toStdString();
    // "OCR:" and what the page reads, without blanks.
    EXPECT_TRUE(RemarkOf(home.file(u"Fax.fdb"_qs), 1001).startsWith(u"OCR:23456789"_qs))
        << RemarkOf(home.file(u"Fax.fdb"_qs), 1001).toStdString();
}

// The address book the user opens in the running client is the account's book in the client's
// program folder; the build's folder, where the library lies, gets nothing.
TEST_F(ClientRun, AddressBookOpensTheBookOfTheProgramFolder)
{
    // This process reaches the client's windows through the same session.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.file(u"run"_qs)));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(runtime.file(u"config"_qs)));
    TestApplication();
    bool opened = false;
    const QString said = RunClient(2, QString(), [&] {
        QElapsedTimer waited;
        waited.start();
        HWND client = 0;
        while (!(client = FindTopLevelWindow(kClientMarker)) && waited.elapsed() < 25000)
            QThread::msleep(100);
        opened = client && PostMessage(client, WM_COMMAND, ID_CONTACTS, 0);
        // Time for the dialog to open its book before the client ends.
        QThread::msleep(3000);
    });
    ASSERT_TRUE(opened);
    ASSERT_TRUE(said.contains(u"SCREENSHOT saved"_qs)) << said.toStdString();
    EXPECT_TRUE(QFile::exists(home.file(u"FaxFiles/%1/Contacts.dat"_qs.arg(account))));
    EXPECT_FALSE(QFile::exists(BuildBinFolder() + u"FaxFiles/"_qs + account));
}

} // namespace

// A server that takes a fax whole and never says so: it forgot the task.
class ClientRunForgetfulServer : public ClientRun
{
protected:
    QStringList ExtraSimOptions() override
    {
        EXPECT_TRUE(runtime.write(u"script.txt"_qs,
                                  "[ORVANE_SEND_FAX]\nexpect SENDFAX\nsend R\nrecvraw 1124\n"
                                  "sleep 60000\n"));
        return {u"--script"_qs, runtime.file(u"script.txt"_qs)};
    }
};

TEST_F(ClientRunForgetfulServer, AFaxTheServerNeverConfirmedIsNotUploadedAgainAtTheNextStart)
{
    TempFolder viewer;
    ASSERT_TRUE(viewer.write(u"draft0001.fax"_qs, QByteArray("II*\0", 4) + QByteArray(96, 'f')));
    CFaxRecord record;
    record.m_DialTotal = 3;
    record.m_PageTotal = 1;
    FAX_HEADER header;
    record.ToHeader(&header);
    ASSERT_TRUE(viewer.write(u"draft0001.fax.ffd"_qs, MakeFaxSidecar(header, u"Anna <0123>"_qs)));
    const QString database = home.file(u"Fax.fdb"_qs);
    const QString row = u"SENDER = '%1'"_qs.arg(account);

    // The client ends while the server still owes its verdict.
    env.insert(u"ORVANE_QUIT_AFTER_MS"_qs, u"8000"_qs);
    RunClient(1, viewer.file(u"draft0001.fax"_qs));
    const qsizetype uploads = sim.log().count(u"SENDFAX"_qs);
    ASSERT_GT(uploads, 0) << sim.log().toStdString();
    EXPECT_EQ(ColumnOf(database, "STATUS", row), u"4"_qs);

    // Started again (and running until its time is up), it does not upload the fax a second
    // time: the fax says why it is not sent.
    RunClient(99);
    EXPECT_EQ(sim.log().count(u"SENDFAX"_qs), uploads) << sim.log().toStdString();
    EXPECT_EQ(ColumnOf(database, "STATUS", row), u"1"_qs);
    EXPECT_EQ(ColumnOf(database, "ISSUE", row), u"The server did not confirm the fax"_qs);
}
