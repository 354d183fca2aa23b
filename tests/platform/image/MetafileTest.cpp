// Enhanced metafiles through LibreOffice. The fixture tests/data/image/drawing.emf was made here
// by LibreOffice (`soffice --convert-to emf` of a 400 x 300 drawing: white, with its top-left
// quarter black).
#include "platform/image/MetafileConverter.h"
#include "platform/image/xImage.h"
#include "platform/ui/BusyWait.h"
#include "tests/support/ScopedRestore.h"
#include "tests/support/TempFolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <signal.h>

namespace {

QByteArray Drawing()
{
    QFile file(TestDataFolder() + QStringLiteral("image/drawing.emf"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Le32(int32_t v)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((uint32_t(v) >> (8 * i)) & 0xFF);
    return bytes;
}

// An enhanced metafile's header with this frame (hundredths of a millimetre) and no records.
QByteArray Header(int32_t right, int32_t bottom)
{
    return Le32(1) + Le32(108) + QByteArray(16, '\0') + Le32(0) + Le32(0) + Le32(right)
           + Le32(bottom) + QByteArray(" EMF") + QByteArray(64, '\0');
}

// A LibreOffice on PATH for the test's length: each start adds a line to starts(), then it
// waits for a child that would sleep for a minute, whose process id is in pidFile().
class FakeOffice
{
public:
    FakeOffice()
        : m_path(qgetenv("PATH"))
    {
        EXPECT_TRUE(m_bin.write(u"soffice"_qs,
                                "#!/bin/sh\necho started >> '" + m_bin.file(u"starts"_qs).toUtf8()
                                    + "'\nsleep 60 &\necho $! > '" + pidFile().toUtf8()
                                    + "'\nwait\n"));
        QFile::setPermissions(m_bin.file(u"soffice"_qs),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", m_bin.path().toUtf8() + ":" + m_path);
    }
    ~FakeOffice() { qputenv("PATH", m_path); }
    QString pidFile() const { return m_bin.file(u"office.pid"_qs); }
    int starts() const { return int(m_bin.read(u"starts"_qs).count('\n')); }

private:
    TempFolder m_bin;
    QByteArray m_path;
};

bool ToPng(const QByteArray &bytes, QString &error, const std::atomic<bool> &cancel)
{
    QByteArray png;
    return CMetafileConverter::ToPng(reinterpret_cast<const unsigned char *>(bytes.constData()),
                                     size_t(bytes.size()),
                                     png,
                                     error,
                                     cancel);
}

const QString kCancelled = u"The conversion of the metafile was cancelled"_qs;

} // namespace

// Where LibreOffice draws a metafile on its A4 page of 794 x 1123 pixels: centred at 96 dpi, or
// shrunk to fit within 10 mm margins (the sizes LibreOffice 7.4 gave to the fixture and to a
// 355 x 593 mm drawing); a header without a frame keeps the page.
TEST(MetafileConverter, FindsThePictureOnLibreOfficesPage)
{
    const QSize a4(794, 1123);
    const struct
    {
        const char *what;
        QByteArray bytes;
        QRect expected;
    } cases[] = {
        {"fixture", Drawing(), QRect(211, 425, 373, 273)},
        {"larger than the page", Header(35517, 59329), QRect(83, 38, 627, 1047)},
        {"no frame", Header(-1, -1), QRect(QPoint(0, 0), a4)},
        {"header cut short", Drawing().left(30), QRect(QPoint(0, 0), a4)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.isEmpty());
        EXPECT_EQ(CMetafileConverter::PictureOnPage(reinterpret_cast<const unsigned char *>(
                                                        c.bytes.constData()),
                                                    size_t(c.bytes.size()),
                                                    a4),
                  c.expected);
    }
}

// Opened by its extension, as the viewer, the client's fax document and the renderer open
// pictures: the drawing at 96 dpi, its black quarter where it was drawn.
TEST(MetafileConverter, LibreOfficeDrawsTheMetafile)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: enhanced metafiles cannot be "
                        "drawn here";
    CxImage image;
    ASSERT_TRUE(image.Load(TestDataFolder() + QStringLiteral("image/drawing.emf"),
                           ImageFormatFromExtension("emf")))
        << image.GetLastError().toStdString();
    EXPECT_EQ(image.GetType(), CXIMAGE_FORMAT_WMF);
    EXPECT_EQ(image.GetWidth(), 373);
    EXPECT_EQ(image.GetHeight(), 273);
    EXPECT_EQ(image.GetXDPI(), 96);
    const QImage pixels = image.GetImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_LT(qGray(pixels.pixel(10, 10)), 64);
    EXPECT_LT(qGray(pixels.pixel(180, 130)), 64);
    EXPECT_GT(qGray(pixels.pixel(200, 150)), 192);
    EXPECT_GT(qGray(pixels.pixel(360, 260)), 192);
    EXPECT_GT(qGray(pixels.pixel(360, 10)), 192);
}

// Without LibreOffice the metafile is refused, and the reason names the missing program.
TEST(MetafileConverter, WithoutLibreOfficeTheReasonNamesIt)
{
    TempFolder empty;
    const QByteArray path = qgetenv("PATH");
    ScopedReset restore([path] { qputenv("PATH", path); });
    qputenv("PATH", empty.path().toUtf8());
    const QByteArray drawing = Drawing();
    CxImage image;
    EXPECT_FALSE(image.Decode(reinterpret_cast<const BYTE *>(drawing.constData()),
                              DWORD(drawing.size()),
                              CXIMAGE_FORMAT_WMF));
    EXPECT_FALSE(image.IsValid());
    EXPECT_TRUE(image.GetLastError().contains(u"LibreOffice"_qs));
    EXPECT_TRUE(image.GetLastError().contains(u"\"soffice\""_qs));
}

// A conversion the user gives up ends at once, and with it LibreOffice's whole process group
// (soffice is a script whose program stays when only the script ends).
TEST(MetafileConverter, ACancelledConversionEndsLibreOfficesGroup)
{
    FakeOffice office;
    const QString pidFile = office.pidFile();

    const QByteArray drawing = Drawing();
    std::atomic<bool> cancel{false};
    std::thread user([&] {
        QElapsedTimer started;
        started.start();
        while (!QFile::exists(pidFile) && started.elapsed() < 10000)
            QThread::msleep(10);
        cancel = true;
    });
    QString error;
    QElapsedTimer clock;
    clock.start();
    const bool converted = ToPng(drawing, error, cancel);
    user.join();
    EXPECT_FALSE(converted);
    EXPECT_EQ(error, kCancelled);
    EXPECT_LT(clock.elapsed(), 15000);
    QFile pid(pidFile);
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    const pid_t child = pid_t(pid.readAll().trimmed().toInt());
    ASSERT_GT(child, 0);
    // Gone, or a zombie about to be reaped by whoever inherited it.
    const auto ended = [child] {
        QFile stat(u"/proc/%1/stat"_qs.arg(child));
        return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
    };
    QElapsedTimer waited;
    waited.start();
    while (!ended() && waited.elapsed() < 5000)
        QThread::msleep(10);
    EXPECT_TRUE(ended());
}

// The window's thread serves its timers while it waits for a conversion; a second conversion
// asked for there is refused at once as LibreOffice being busy, and starts no LibreOffice. The
// first one's LibreOffice runs on by itself, but the wait for it could not end while a second
// wait was stacked above it on the window's thread.
TEST(MetafileConverter, AConversionAskedDuringAnotherIsRefusedAsBusy)
{
    FakeOffice office;
    int depth = 0;
    qint64 nestedMs = -1;
    bool nestedConverted = true;
    QString nestedError;
    const QByteArray drawing = Drawing();
    // The busy box's wait, as the window's thread runs it: the first conversion's wait asks for
    // the second once LibreOffice runs, then gives the first up.
    SetBusyHandler(
        [&](const QString &, const std::function<bool()> &finished, std::atomic<bool> &cancel) {
            ++depth;
            QElapsedTimer waited;
            waited.start();
            while (!finished() && waited.elapsed() < 10000) {
                if (depth == 1 && nestedMs < 0 && office.starts() > 0) {
                    QElapsedTimer clock;
                    clock.start();
                    QByteArray png;
                    nestedConverted
                        = CMetafileConverter::ToPng(reinterpret_cast<const unsigned char *>(
                                                        drawing.constData()),
                                                    size_t(drawing.size()),
                                                    png,
                                                    nestedError);
                    nestedMs = clock.elapsed();
                    cancel = true;
                }
                QThread::msleep(10);
            }
            --depth;
        });
    ScopedReset handler([] { SetBusyHandler({}); });
    QByteArray png;
    QString error;
    EXPECT_FALSE(
        CMetafileConverter::ToPng(reinterpret_cast<const unsigned char *>(drawing.constData()),
                                  size_t(drawing.size()),
                                  png,
                                  error));
    EXPECT_EQ(error, kCancelled);
    EXPECT_FALSE(nestedConverted);
    EXPECT_EQ(nestedError, u"LibreOffice is busy: the metafile was not converted"_qs);
    EXPECT_GE(nestedMs, 0);
    EXPECT_LT(nestedMs, 2000);
    EXPECT_EQ(office.starts(), 1);
}

// An account without a cache folder has no place for LibreOffice's profile: the reason says so
// (and names no empty folder), and LibreOffice is not started.
TEST(MetafileConverter, WithoutACacheFolderTheReasonSaysSo)
{
    FakeOffice office;
    const QByteArray home = qgetenv("HOME");
    const bool cacheSet = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    ScopedReset restore([home, cacheSet, cache] {
        qputenv("HOME", home);
        if (cacheSet)
            qputenv("XDG_CACHE_HOME", cache);
    });
    qputenv("HOME", "relative/home");
    qunsetenv("XDG_CACHE_HOME");
    QString error;
    EXPECT_FALSE(ToPng(Drawing(), error, std::atomic<bool>{false}));
    EXPECT_TRUE(error.contains(u"cache folder"_qs)) << error.toStdString();
    EXPECT_FALSE(error.trimmed().endsWith(u" in"_qs)) << error.toStdString();
    EXPECT_EQ(office.starts(), 0);
}
