// The listen-in window against the simulator, which streams a known wave over its voice
// service; the file device stands in for the sound card and keeps what was played.
#include "client/session/ui/ListenInDlg.h"

#include "client/session/LoginThread.h"
#include "platform/audio/FileWaveOut.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "tests/support/FaxSimProcess.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

namespace {

// The simulator's account and the client context both get this value, so the login matches without
// a real password being hashed.
const QString kStored = QString(128, QLatin1Char('b'));

// The file device, noting every format it was opened with.
struct Formats
{
    std::mutex lock;
    std::vector<WAVEFORMATEX> opened;
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return opened.size();
    }
};

class NotingWaveOut : public CFileWaveOut
{
public:
    NotingWaveOut(const QString &path, std::shared_ptr<Formats> formats)
        : CFileWaveOut(path)
        , m_formats(std::move(formats))
    {}
    // Shutdown runs here, while this class's part of the object still exists. In the base
    // destructor m_formats would be gone and a virtual call would no longer reach the OpenDevice
    // below.
    ~NotingWaveOut() override { Shutdown(); }

protected:
    // The format is noted before the device is opened, so an attempt that fails would count too.
    MMRESULT OpenDevice(const WAVEFORMATEX &format) override
    {
        {
            std::lock_guard<std::mutex> guard(m_formats->lock);
            m_formats->opened.push_back(format);
        }
        return CFileWaveOut::OpenDevice(format);
    }

private:
    // Shared with the fixture, so the notes outlast the devices, which come and go with each
    // dialog.
    std::shared_ptr<Formats> m_formats;
};

// 16-bit samples with no zero byte, so that silence the player adds between them can be told
// apart.
QByteArray KnownWave(int bytes)
{
    // The remainder is 0 to 254, so adding 1 gives 1 to 255 and never 0. The i / 256 term shifts
    // the pattern from block to block: byte 0 is 1, byte 256 is 1 + 3329 % 255 = 15. Audio that is
    // lost or out of order therefore shows up in the comparison.
    QByteArray w(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        w[i] = char(1 + (i * 13 + i / 256) % 255);
    return w;
}

// Drops single zero bytes, not whole samples. That is exact only for a wave without zero bytes,
// such as the one KnownWave makes.
QByteArray WithoutSilence(QByteArray played)
{
    played.removeIf([](char c) { return c == 0; });
    return played;
}

// Port 0 in the cleared address lets the system choose; getsockname then tells which port it was.
// The socket is closed so that the caller can bind the port itself.
int FreeUdpPort()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    ::close(fd);
    return ntohs(a.sin_port);
}

class ListenInDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
        m_context.SetProgramFolder(m_dir.path());
        m_context.SetCurrentUserName(u"alice"_qs);
        m_context.SetCurrentPassword(kStored);
        // Has to be written before StartSim, which passes this path to the simulator.
        ASSERT_TRUE(m_dir.write(u"wave.wav"_qs, m_wave));
    }

    bool StartSim(const QStringList &extra = {})
    {
        // The played format takes 22050 bytes a second, so 1000 bytes last about 45 ms while one
        // datagram goes out every 60 ms.
        QStringList options{u"--account"_qs,
                            u"alice:"_qs + kStored,
                            u"--voice-wave"_qs,
                            m_dir.file(u"wave.wav"_qs),
                            u"--voice-datagram"_qs,
                            u"1000"_qs,
                            // A little slower than the line plays, so that the queue never
                            // reaches the point where the oldest audio is dropped.
                            u"--voice-pace-ms"_qs,
                            u"60"_qs};
        if (!m_sim.start(options + extra))
            return false;
        // The address is known only once the simulator runs, so a test calls StartSim before it
        // creates a dialog.
        m_context.SetListenInServerAddress(m_sim.address());
        return true;
    }

    // Gives the dialog a range of 41 ports from a free one upward and a short delay before it
    // calls again, to keep the tests quick.
    ListenInSettings Settings()
    {
        ListenInSettings s;
        const int first = FreeUdpPort();
        s.firstVoicePort = first;
        s.lastVoicePort = first + 40;
        s.reconnectDelayMs = 100;
        const QString out = m_dir.file(u"played.pcm"_qs);
        // Captured by value, because the dialog may call this long after Settings() has returned.
        // Each call makes a new device on the same file and adds to the same list of formats.
        s.waveOut = [out, formats = m_formats] {
            return std::make_unique<NotingWaveOut>(out, formats);
        };
        return s;
    }

    QByteArray Played() { return WithoutSilence(m_dir.read(u"played.pcm"_qs)); }

    // Members are destroyed in reverse order, so the folder goes last, after the simulator and the
    // context that use it.
    TempFolder m_dir;
    ClientContext m_context;
    FaxSimProcess m_sim;
    CMessageBoxSpy m_boxes;
    std::shared_ptr<Formats> m_formats = std::make_shared<Formats>();
    // 8000 samples, about 0.73 seconds of sound at 11025 samples a second.
    const QByteArray m_wave = KnownWave(16000);
};

} // namespace

TEST_F(ListenInDlgTest, PlaysTheLineInOrderAndWholeThenCanBeOpenedAgain)
{
    ASSERT_TRUE(StartSim());
    // The window deletes itself when it ends. QPointer then turns null, which is how the tests see
    // it happen; a plain pointer would dangle.
    QPointer<CListenInDlg> dlg = new CListenInDlg(m_context, Settings());
    dlg->SetRecordingName(u"Listenin.wav"_qs);
    ASSERT_TRUE(dlg->Create());
    EXPECT_EQ(dlg->windowTitle(), u"Listen in"_qs);
    auto *progress = dlg->findChild<QProgressBar *>(u"1189"_qs);
    auto *datagrams = dlg->findChild<QLabel *>(u"1188"_qs);
    ASSERT_TRUE(progress && datagrams && dlg->findChild<QLabel *>(u"1187"_qs));
    EXPECT_EQ(progress->maximum(), 12);
    EXPECT_FALSE(datagrams->isVisible());

    ASSERT_TRUE(ProcessEventsUntil([&] { return dlg->Session().PlaybackStarted(); }));
    SaveScreenshot(dlg, u"ListenInDlg"_qs);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Played().size() >= m_wave.size(); }, 30000));
    // The wait above looks only at the length; this comparison proves that the order is right and
    // nothing is missing or doubled.
    EXPECT_EQ(Played(), m_wave);
    ASSERT_EQ(m_formats->Count(), 2u) << "the device check, then the player";
    // PCM, mono, 11025 samples a second, 16 bits: 2 bytes a sample make 22050 bytes a second.
    EXPECT_EQ(m_formats->opened[1], (WAVEFORMATEX{1, 1, 11025, 22050, 2, 16, 0}));
    EXPECT_GT(datagrams->text().toInt(), 0);

    // The line goes quiet: the window stays, logged in, and plays silence.
    ASSERT_TRUE(m_sim.waitForLog(u"voice: stream ended"_qs));
    EXPECT_TRUE(dlg);
    // The end of the stream must not be taken for a lost connection: login state, playback and the
    // window registered in the context all stay as they were.
    EXPECT_EQ(dlg->Session().LoginState(), 2);
    EXPECT_TRUE(dlg->Session().SoundOut().IsPlaying());
    EXPECT_EQ(m_context.ListenInWindow(), dlg->Session().GetSafeHwnd());

    // Exit ends it all and deletes the window.
    dlg->findChild<QPushButton *>(u"1"_qs)->click();
    ASSERT_TRUE(ProcessEventsUntil([&] { return dlg.isNull(); }));
    EXPECT_EQ(m_context.ListenInWindow(), 0);
    // At least 46 header bytes plus the 16000 of the wave. The recording may be longer, so only a
    // lower bound is checked.
    EXPECT_GT(m_dir.read(u"VoiceLog/Listenin.wav"_qs).size(), 46 + m_wave.size() - 1);

    // And again: the stream comes a second time, on a device opened anew.
    QFile::remove(m_dir.file(u"played.pcm"_qs));
    dlg = new CListenInDlg(m_context, Settings());
    ASSERT_TRUE(dlg->Create());
    // The first run's played.pcm was removed above. With it still there, this wait would end at
    // once on the old sound.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Played().size() >= m_wave.size(); }, 30000));
    EXPECT_EQ(Played(), m_wave);
    // Two more openings for the second window, again a check and a player.
    EXPECT_EQ(m_formats->Count(), 4u);
    dlg->close();
    ASSERT_TRUE(ProcessEventsUntil([&] { return dlg.isNull(); }));
    EXPECT_EQ(m_boxes.Count(), 0u);
}

// The simulator is told to close the voice connection; the dialog has to connect again by itself,
// without a message to the user.
TEST_F(ListenInDlgTest, AServerThatHangsUpIsCalledAgain)
{
    ASSERT_TRUE(StartSim({u"--voice-close"_qs}));
    QPointer<CListenInDlg> dlg = new CListenInDlg(m_context, Settings());
    ASSERT_TRUE(dlg->Create());
    // Counts connections only. The log lines awaited below show that the new one is also used.
    ASSERT_TRUE(ProcessEventsUntil([&] { return dlg->Session().Connects() >= 2; }, 30000));
    ASSERT_TRUE(m_sim.waitForLog(u"<UDP_PORT>"_qs));
    // The second connection logs in and the line streams again.
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_sim.log().count(u"voice: stream ended"_qs) >= 2; },
                                   30000));
    EXPECT_TRUE(dlg);
    // Deleted directly while the session may still be calling again, so the destructor has to end
    // it without the help of Exit or close().
    delete dlg;
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(ListenInDlgTest, WithoutASoundDeviceTheWindowSaysSoAndCloses)
{
    ASSERT_TRUE(StartSim());
    ListenInSettings settings = Settings();
    // Replaces the device factory with one whose devices refuse to open.
    settings.waveOut = [] {
        auto device = std::make_unique<CFileWaveOut>();
        device->SetOpenResult(MMSYSERR_NODRIVER);
        return device;
    };
    QPointer<CListenInDlg> dlg = new CListenInDlg(m_context, settings);
    EXPECT_FALSE(dlg->Create());
    // Create has already returned false, but the window still goes away by itself, once events are
    // handled.
    ASSERT_TRUE(ProcessEventsUntil([&] { return dlg.isNull(); }));
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Calls()[0].text, u"Open sound device failed."_qs);
    // The device is checked before the server is called, so a client that cannot play never logs
    // in.
    EXPECT_FALSE(m_sim.log().contains(u"LOGIN"_qs));
}
