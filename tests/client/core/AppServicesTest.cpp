/*
 * Tests time-stamped file names and the locks that reserve them, the conversion of TIFF to PDF by
 * an outside program, and the clearing of a shared memory block. The cases work on real files,
 * locks and processes: a second descriptor probes a lock, shell scripts stand in for the
 * converter, and a child process reads the cleared block. The conversion cases share the
 * ClientContext singleton, which their fixture points at fresh folders before each case and resets
 * afterwards.
 */
#include "tests/platform/KernelChild.h"
#include "tests/platform/PrivateRuntimeFolder.h"

#include "client/core/AppServices.h"
#include "platform/kernel/SharedBlock.h"
#include "platform/ui/MessageBox.h"
#include "signatures/KeyedBlock.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <tiffio.h>
#include <unistd.h>

namespace {

// A 2-page bilevel fax TIFF, CCITT G4, 1728 pixels wide at 204 x 196 dpi.
bool WriteFaxTiff(const QString &path)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    const uint32_t width = 1728;
    const uint32_t rows = 64;
    // One bit per pixel makes 1728 / 8 = 216 bytes a row; a width that is not a multiple of 8
    // would need rounding up.
    std::vector<unsigned char> line(width / 8);
    for (uint16_t page = 0; page < 2; ++page) {
        // The tags belong to one directory, so they are set anew for each page.
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, rows);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, 204.0f);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, 196.0f);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, page, uint16_t(2));
        for (uint32_t row = 0; row < rows; ++row) {
            // Every eighth row is black, shifted by the page: rows 0, 8, 16 on page 0 and rows 1,
            // 9, 17 on page 1, so the two pages differ.
            std::fill(line.begin(),
                      line.end(),
                      static_cast<unsigned char>(row % 8 == page ? 0xFF : 0));
            if (TIFFWriteScanline(tif, line.data(), row, 0) < 0) {
                // TIFFClose also frees the handle, so each way out after a successful open has to
                // call it.
                TIFFClose(tif);
                return false;
            }
        }
        if (!TIFFWriteDirectory(tif)) {
            TIFFClose(tif);
            return false;
        }
    }
    TIFFClose(tif);
    return true;
}

struct Box
{
    HWND owner;
    QString text;
};

// Records the message boxes shown while it lives.
class RecordedBoxes
{
public:
    RecordedBoxes()
    {
        // The handler keeps a pointer to this object, so the object must stay where it is until
        // the destructor takes the handler away. Answering IDOK lets the caller go on without a
        // user.
        SetMessageBoxHandler([this](HWND owner, const QString &text, const QString &, UINT) {
            boxes.push_back({owner, text});
            return IDOK;
        });
    }
    // Sets an empty handler and does not bring back an earlier one, so two recorders must not be
    // nested.
    ~RecordedBoxes() { SetMessageBoxHandler({}); }
    std::vector<Box> boxes;
};

// An install folder of its own for each case, with the converter in tools/, and a data folder
// apart from it: the converter is one of the files the client only reads.
class ConvertTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClientContext::Instance().SetInstallFolder(m_program.path());
        ClientContext::Instance().SetProgramFolder(m_data.path());
        // The folder has to exist before a converter can be linked or written into it.
        QDir().mkpath(m_program.file(QStringLiteral("tools")));
    }
    void TearDown() override
    {
        // The singleton outlives the case while the temporary folders do not, so their paths must
        // not stay in it.
        ClientContext::Instance().SetInstallFolder(QString());
        ClientContext::Instance().SetProgramFolder(QString());
    }

    QString Converter() const { return m_program.file(QStringLiteral("tools/tiff2pdf")); }
    // Puts a shell script in the converter's place. It needs read permission besides execute,
    // because the shell has to open the script to run it.
    bool FakeConverter(const QByteArray &script) const
    {
        return m_program.write(QStringLiteral("tools/tiff2pdf"), "#!/bin/sh\n" + script + "\n")
               && QFile::setPermissions(Converter(), QFile::ReadOwner | QFile::ExeOwner);
    }

    TempFolder m_program;
    TempFolder m_data;
};

} // namespace

TEST(TimeStampTest, SeventeenDigitsOfTheReturnedTime)
{
    QDateTime date;
    const QString name = MakeTimeStampName(&date);
    // Fourteen digits run from year to second and three give the milliseconds.
    ASSERT_EQ(name.size(), 17);
    EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](QChar c) { return c.isDigit(); }));
    EXPECT_EQ(name.left(14), date.toString(QStringLiteral("yyyyMMddHHmmss")));
    // As a number, "007" equals 7, so the padding does not matter here. The name and the date must
    // come from one clock reading, or the two could differ.
    EXPECT_EQ(name.mid(14).toInt(), date.time().msec());
}

TEST(TimeStampTest, ReservedNamesNeverRepeatWithinAMillisecond)
{
    TempFolder folder;
    QSet<QString> names;
    // Fifty calls in a tight loop are likely to share milliseconds, which puts the handling of
    // taken names to work.
    for (int i = 0; i < 50; ++i) {
        QDateTime date;
        int held = -1;
        const QString name
            = MakeUniqueTimeStampName(folder.path(), QStringLiteral(".fax"), &held, &date);
        ASSERT_EQ(name.size(), 17);
        EXPECT_EQ(name.left(14), date.toString(QStringLiteral("yyyyMMddHHmmss")));
        // The file is the caller's to write, locked against anyone else until it is closed.
        const QByteArray path = QFile::encodeName(folder.file(name + QStringLiteral(".fax")));
        const int other = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(other, 0);
        // An flock lock belongs to the open file description, not to the process. The separate
        // open above made a new one, so even this same process is refused while held is open.
        EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
        ASSERT_EQ(::write(held, "II*", 3), 3);
        ::close(held);
        // Closing held dropped its lock, so the same attempt now succeeds.
        EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
        ::close(other);
        EXPECT_EQ(folder.read(name + QStringLiteral(".fax")), QByteArray("II*"));
        names.insert(name);
    }
    // The set drops duplicates, so a size of 50 means that no name came twice.
    EXPECT_EQ(names.size(), 50);

    // Every name of this second and the next but one is taken: that one is found. Filling
    // may take seconds on a loaded machine, so seconds are filled until the one after the
    // current second is filled too.
    TempFolder crowded;
    const QString format = QStringLiteral("yyyyMMddHHmmss");
    QDateTime next = QDateTime::currentDateTime();
    // Takes 999 of the 1000 names of one second, leaves the one ending in 500 free, and moves on
    // to the next second. False means that a file could not be written.
    auto fillNext = [&] {
        const QString prefix = next.toString(format);
        for (int ms = 0; ms < 1000; ++ms) {
            if (ms == 500)
                continue;
            const QString name = prefix + QString::number(ms).rightJustified(3, u'0');
            if (!crowded.write(name + QStringLiteral(".fax"), QByteArray()))
                return false;
        }
        next = next.addSecs(1);
        return true;
    };
    ASSERT_TRUE(fillNext());
    // Digits of fixed width sort in time order, so strings can be compared. With next at second
    // 10, the loop goes on while the clock shows 9 or later and stops at 8, with 8 and 9 both
    // filled.
    while (QDateTime::currentDateTime().addSecs(1).toString(format) >= next.toString(format))
        ASSERT_TRUE(fillNext());
    int held = -1;
    const QString found = MakeUniqueTimeStampName(crowded.path(), QStringLiteral(".fax"), &held);
    // Whichever filled second the search starts in, its only free name ends in 500.
    EXPECT_EQ(found.mid(14), u"500");
    EXPECT_EQ(crowded.read(found + QStringLiteral(".fax")), QByteArray());
    ::close(held);
    // A folder that does not exist must end the search with an empty name rather than count as one
    // more taken name. The variable still holds the closed descriptor's number before this call,
    // so the -1 below shows that the call reset it.
    EXPECT_EQ(MakeUniqueTimeStampName(folder.file(QStringLiteral("missing/")),
                                      QStringLiteral(".fax"),
                                      &held),
              QString());
    EXPECT_EQ(held, -1);
}

TEST(TimeStampTest, AReservationRemovedBeforeItsLockGivesUpItsName)
{
    // A clearing pass may remove an empty reservation between its creation and its lock.
    TempFolder folder;
    ASSERT_TRUE(folder.write(QStringLiteral("kept.fax"), QByteArray()));
    ASSERT_TRUE(folder.write(QStringLiteral("gone.fax"), QByteArray()));
    const int kept = ::open(QFile::encodeName(folder.file(QStringLiteral("kept.fax"))).constData(),
                            O_WRONLY);
    const int gone = ::open(QFile::encodeName(folder.file(QStringLiteral("gone.fax"))).constData(),
                            O_WRONLY);
    ASSERT_GE(kept, 0);
    ASSERT_GE(gone, 0);
    // Removing the file takes only its name: the open descriptor stays valid and can still be
    // locked. A successful flock alone would therefore not show the loss.
    ASSERT_TRUE(QFile::remove(folder.file(QStringLiteral("gone.fax"))));
    EXPECT_TRUE(LockReservation(kept));
    EXPECT_FALSE(LockReservation(gone));
    ::close(kept);
    ::close(gone);
}

TEST(TimeStampTest, AReservationThatCannotBeLockedKeepsItsNameUnlessItIsGone)
{
    // flock fails on a descriptor opened with O_PATH, as it does where the file system has no
    // locks: the file is used without the lock, and only a removed one gives up its name.
    TempFolder folder;
    ASSERT_TRUE(folder.write(QStringLiteral("kept.fax"), QByteArray()));
    ASSERT_TRUE(folder.write(QStringLiteral("gone.fax"), QByteArray()));
    // A descriptor of this kind refuses flock but still answers fstat, so a removed file can be
    // told from a kept one.
    const int kept = ::open(QFile::encodeName(folder.file(QStringLiteral("kept.fax"))).constData(),
                            O_PATH);
    const int gone = ::open(QFile::encodeName(folder.file(QStringLiteral("gone.fax"))).constData(),
                            O_PATH);
    ASSERT_GE(kept, 0);
    ASSERT_GE(gone, 0);
    // Proves the premise first: without a failing lock, the checks below would only repeat the
    // ordinary case.
    ASSERT_NE(::flock(kept, LOCK_EX | LOCK_NB), 0);
    ASSERT_TRUE(QFile::remove(folder.file(QStringLiteral("gone.fax"))));
    EXPECT_TRUE(LockReservation(kept));
    EXPECT_FALSE(LockReservation(gone));
    ::close(kept);
    ::close(gone);
}

TEST_F(ConvertTest, TheRealConverterMakesAPdfOfBothPages)
{
    // A symbolic link, so this case needs the tool installed at that path.
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/bin/tiff2pdf"), Converter()));
    // A shell would split these names at the blank and expand $x, so the conversion succeeds only
    // if the paths reach the converter unchanged.
    const QString tiff = m_data.file(QStringLiteral("in $x \"q\".tif"));
    const QString pdf = m_data.file(QStringLiteral("out $x \"q\".pdf"));
    ASSERT_TRUE(WriteFaxTiff(tiff));
    EXPECT_EQ(ConvertTiffToPdf(tiff, pdf, 0), TRUE);
    const QByteArray bytes = m_data.read(QStringLiteral("out $x \"q\".pdf"));
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    // A PDF's page tree states its number of pages under /Count, so this shows that both pages
    // arrived.
    EXPECT_TRUE(bytes.contains("/Count 2"));

    // Not a TIFF: the converter fails, and so does the conversion.
    ASSERT_TRUE(m_data.write(QStringLiteral("bad.tif"), "not a tiff"));
    EXPECT_EQ(ConvertTiffToPdf(m_data.file(QStringLiteral("bad.tif")),
                               m_data.file(QStringLiteral("bad.pdf")),
                               0),
              FALSE);
}

TEST_F(ConvertTest, AMissingConverterIsNamedToTheOwner)
{
    RecordedBoxes recorded;
    const QString tiff = m_data.file(QStringLiteral("a.tif"));
    const QString pdf = m_data.file(QStringLiteral("a.pdf"));
    // The fixture makes the tools folder but puts no converter in it. With owner 0 the failure
    // stays silent; with an owner, the next call shows exactly one box.
    EXPECT_EQ(ConvertTiffToPdf(tiff, pdf, 0), FALSE);
    EXPECT_TRUE(recorded.boxes.empty());
    EXPECT_EQ(ConvertTiffToPdf(tiff, pdf, 42), FALSE);
    ASSERT_EQ(recorded.boxes.size(), 1u);
    EXPECT_EQ(recorded.boxes[0].owner, 42);
    EXPECT_EQ(recorded.boxes[0].text,
              QStringLiteral("Can't run \"%1\", err:%2").arg(Converter()).arg(ENOENT));
}

// Success takes an exit code of 0, a PDF that exists and at least one byte in it. The first script
// meets all three, and each of the others breaks one: exit code 3, no file, an empty file.
TEST_F(ConvertTest, OnlyACleanExitWithAPdfCounts)
{
    struct Case
    {
        QByteArray script;
        BOOL expected;
    };
    // $2 is the PDF path.
    for (const Case &c : {Case{"printf '%s\\n' \"$@\" > \"$2.args\"; printf x > \"$2\"", TRUE},
                          Case{"printf x > \"$2\"; exit 3", FALSE},
                          Case{"exit 0", FALSE},
                          Case{": > \"$2\"", FALSE}}) {
        ASSERT_TRUE(FakeConverter(c.script));
        const QString pdf = m_data.file(QStringLiteral("o'ut.pdf"));
        // A PDF left by the round before could otherwise make the script that writes nothing look
        // successful.
        QFile::remove(pdf);
        EXPECT_EQ(ConvertTiffToPdf(m_data.file(QStringLiteral("in.tif")), pdf, 0), c.expected)
            << c.script.constData();
    }
    // Written by the first script only, one argument a line. It shows the order -o, PDF, TIFF, and
    // that the quote in the name came through intact.
    EXPECT_EQ(m_data.read(QStringLiteral("o'ut.pdf.args")),
              "-o\n" + QFile::encodeName(m_data.file(QStringLiteral("o'ut.pdf"))) + "\n"
                  + QFile::encodeName(m_data.file(QStringLiteral("in.tif"))) + "\n");
}

TEST_F(ConvertTest, AConverterStillRunningAtTheLimitIsKilled)
{
    // With exec, sleep takes over the shell's process ID, so the number written down is that of
    // the process that must die. The PDF already has a byte, so a missing output cannot be the
    // cause of the failure.
    ASSERT_TRUE(FakeConverter("echo $$ > \"$2.pid\"; printf x > \"$2\"; exec sleep 60"));
    const QString pdf = m_data.file(QStringLiteral("slow.pdf"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ConvertTiffToPdf(m_data.file(QStringLiteral("in.tif")), pdf, 0, 300), FALSE);
    // Far above the limit of 300 ms, to allow for a slow machine, yet below the 60 seconds of the
    // sleep, so waiting for the script to end would fail.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    const pid_t pid = m_data.read(QStringLiteral("slow.pdf.pid")).trimmed().toInt();
    // An ID of 0 would make the kill below address the test's own process group.
    ASSERT_GT(pid, 0);
    // Signal 0 sends nothing and only asks whether the process exists. A child that was killed but
    // not waited for would still be found.
    EXPECT_NE(::kill(pid, 0), 0); // killed and reaped
}

using ClearBlockTest = PrivateRuntimeFolder;

TEST_F(ClearBlockTest, ClearingLeavesZerosForEveryHolder)
{
    ASSERT_EQ(KeyedBlock::Save(QStringLiteral("VESSIK_SAVE_PSW"), QStringLiteral("abc")), 1);
    SharedBlock second;
    // A second mapping of the same block, held open across the clearing. If clearing made a new
    // block instead of writing into this one, "abc" would still be seen here.
    ASSERT_TRUE(second.Open(QStringLiteral("ORVANEGLOBALMEM_VESSIK_SAVE_PSW"), 520));
    ASSERT_EQ(KeyedBlock::ReadString(second.Data(), second.Size()), u"abc");

    EXPECT_EQ(ClearGlobalMemString(QStringLiteral("VESSIK_SAVE_PSW")), 1);
    EXPECT_EQ(second.Size(), 520u);
    EXPECT_TRUE(
        std::all_of(second.Data(), second.Data() + 520, [](unsigned char b) { return b == 0; }));
    // Another process opens the block by name and must find an empty text as well.
    KernelChild child;
    ASSERT_TRUE(
        child.Start({QStringLiteral("read"), QStringLiteral("ORVANEGLOBALMEM_VESSIK_SAVE_PSW")}));
    EXPECT_EQ(child.ReadLine(), u"text:");

    // A key of 300 characters gives 0, where the successful call above gave 1.
    EXPECT_EQ(ClearGlobalMemString(QString(300, u'k')), 0);
}
