// The lock-key indicators of the status bars: the panes follow the state they read, and the
// state is read from a real X server's keyboard indicators.
#include "platform/ui/widgets/LockKeyPanes.h"
#include "platform/ui/widgets/LockKeyState.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <X11/XKBlib.h>

#include <memory>
#include <unistd.h>

namespace {

class LockKeyPanesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_platform_ui_widgets";
        static char *argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }
    std::unique_ptr<QApplication> m_app;
};

QStringList texts(const QLabel &caps, const QLabel &num, const QLabel &scroll)
{
    return {caps.text(), num.text(), scroll.text()};
}

} // namespace

TEST_F(LockKeyPanesTest, PanesShowEachKeyThatIsOnAndNothingWhenUnreadable)
{
    std::optional<LockKeys> state = LockKeys{true, false, true};
    QLabel caps, num, scroll;
    CLockKeyPanes panes(&caps, &num, &scroll, [&] { return state; });
    EXPECT_EQ(texts(caps, num, scroll), (QStringList{"CAP", "", "SCRL"}));
    // Each pane is wide enough for its text from the start: the bar does not move.
    EXPECT_GE(num.minimumWidth(), num.fontMetrics().horizontalAdvance(QStringLiteral("NUM")));

    state = LockKeys{false, true, false};
    panes.Refresh();
    EXPECT_EQ(texts(caps, num, scroll), (QStringList{"", "NUM", ""}));

    state.reset();
    panes.Refresh();
    EXPECT_EQ(texts(caps, num, scroll), (QStringList{"", "", ""}));

    // The panes follow by themselves.
    state = LockKeys{true, true, true};
    QElapsedTimer waited;
    waited.start();
    while (caps.text().isEmpty() && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(texts(caps, num, scroll), (QStringList{"CAP", "NUM", "SCRL"}));
}

// Under the offscreen platform there is no keyboard state to read.
TEST_F(LockKeyPanesTest, OffscreenHasNoStateToRead)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        GTEST_SKIP() << "runs under the offscreen platform";
    EXPECT_FALSE(ReadLockKeys().has_value());
}

// A virtual X server of our own: Caps Lock locked and unlocked through XKB shows in what is read.
TEST_F(LockKeyPanesTest, ReadsTheXServersIndicators)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    // A display number of this process's own, so that parallel tests do not meet.
    const QString display = QStringLiteral(":%1").arg(300 + getpid() % 3000);
    QProcess server;
    server.start(xvfb, {display, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted(5000));
    Display *x = nullptr;
    QElapsedTimer waited;
    waited.start();
    while (!x && waited.elapsed() < 10000 && server.state() == QProcess::Running) {
        x = XOpenDisplay(display.toLatin1().constData());
        if (!x)
            QThread::msleep(50);
    }
    ASSERT_NE(x, nullptr) << server.readAllStandardError().toStdString();

    std::optional<LockKeys> keys = ReadLockKeysOf(x);
    ASSERT_TRUE(keys.has_value());
    EXPECT_FALSE(keys->caps);
    XkbLockModifiers(x, XkbUseCoreKbd, LockMask, LockMask);
    XSync(x, False);
    keys = ReadLockKeysOf(x);
    ASSERT_TRUE(keys.has_value());
    EXPECT_TRUE(keys->caps);
    EXPECT_FALSE(keys->scroll);
    XkbLockModifiers(x, XkbUseCoreKbd, LockMask, 0);
    XSync(x, False);
    EXPECT_FALSE(ReadLockKeysOf(x)->caps);

    XCloseDisplay(x);
    server.terminate();
    EXPECT_TRUE(server.waitForFinished(5000));
}
