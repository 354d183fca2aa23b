// The widget implementations of the user-interface services, and windows of the message layer
// that are Qt widgets, under the offscreen platform.
#include "tests/platform/MessagesTestSupport.h"

#include "platform/messages/Messages.h"
#include "platform/ui/BusyWait.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/widgets/DialogTitleWidth.h"
#include "platform/ui/widgets/InputHold.h"
#include "platform/ui/widgets/WidgetUi.h"
#include "tests/support/GuiTest.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

class UiWidgetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UsePrivateRuntimeFolder();
        static int argc = 1;
        static char name[] = "test_platform_ui_widgets";
        static char *argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override
    {
        SetMessageBoxHandler({});
        SetBusyHandler({});
        m_app.reset();
    }
    std::unique_ptr<QApplication> m_app;
};

// A widget that is also a window of the message layer, as the system's dialogs are.
class CStatusWidget : public QWidget, public CMessageWindow
{
public:
    CStatusWidget() { CreateHandle(true, this); }
    ~CStatusWidget() override { DestroyHandle(); }

protected:
    LRESULT WindowProc(MSG &msg) override
    {
        if (msg.message == WM_USER + 401)
            setWindowTitle(QStringLiteral("received %1").arg(msg.wParam));
        if (msg.message == WM_CLOSE)
            close();
        return 0;
    }
};

TEST_F(UiWidgetsTest, PostFromAWorkerReachesTheWidgetOnTheGuiThread)
{
    CStatusWidget widget;
    widget.show();
    const HWND hwnd = widget.GetSafeHwnd();
    ASSERT_NE(hwnd, 0);
    EXPECT_EQ(WindowObject(hwnd), &widget);
    EXPECT_EQ(OwnerWidget(hwnd), &widget);
    std::thread worker([hwnd] { PostMessage(hwnd, WM_USER + 401, 5, 0); });
    worker.join();
    ASSERT_TRUE(PumpUntil([&] { return widget.windowTitle() == QStringLiteral("received 5"); }));
    ASSERT_TRUE(PostMessage(hwnd, WM_CLOSE, 0, 0));
    ASSERT_TRUE(PumpUntil([&] { return !widget.isVisible(); }));
}

TEST_F(UiWidgetsTest, BoxFollowsTheFlags)
{
    const struct
    {
        UINT flags;
        std::vector<QMessageBox::StandardButton> buttons;
        QMessageBox::StandardButton defaultButton;
        QMessageBox::Icon icon;
        int escapeAnswer;
    } cases[] = {
        {MB_OK, {QMessageBox::Ok}, QMessageBox::Ok, QMessageBox::NoIcon, IDOK},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION,
         {QMessageBox::Yes, QMessageBox::No},
         QMessageBox::No,
         QMessageBox::Question,
         IDCANCEL},
        {MB_OKCANCEL | MB_ICONWARNING,
         {QMessageBox::Ok, QMessageBox::Cancel},
         QMessageBox::Ok,
         QMessageBox::Warning,
         IDCANCEL},
        {MB_YESNOCANCEL | MB_ICONINFORMATION,
         {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel},
         QMessageBox::Yes,
         QMessageBox::Information,
         IDCANCEL},
        {MB_RETRYCANCEL | MB_ICONERROR,
         {QMessageBox::Retry, QMessageBox::Cancel},
         QMessageBox::Retry,
         QMessageBox::Critical,
         IDCANCEL},
    };
    for (const auto &c : cases) {
        std::unique_ptr<QMessageBox> box(
            CreateMessageBoxWidget(0, QStringLiteral("text"), QString(), c.flags));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Error")) << c.flags; // the default caption
        EXPECT_EQ(box->text(), QStringLiteral("text"));
        EXPECT_EQ(box->icon(), c.icon) << c.flags;
        std::vector<QMessageBox::StandardButton> buttons;
        for (QAbstractButton *button : box->buttons())
            buttons.push_back(box->standardButton(button));
        std::sort(buttons.begin(), buttons.end());
        auto expected = c.buttons;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(buttons, expected) << c.flags;
        EXPECT_EQ(box->standardButton(box->defaultButton()), c.defaultButton) << c.flags;
        EXPECT_EQ(MessageBoxAnswer(*box), c.escapeAnswer) << c.flags; // closed unanswered
    }
    std::unique_ptr<QMessageBox> topmost(
        CreateMessageBoxWidget(0, QString(), QStringLiteral("Orvane Message"), MB_TOPMOST));
    EXPECT_TRUE(topmost->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(topmost->windowTitle(), QStringLiteral("Orvane Message"));
}

TEST_F(UiWidgetsTest, InstalledBoxReturnsTheButtonTheUserPressed)
{
    InstallWidgetUi();
    CStatusWidget owner;
    owner.show();
    QMessageBox *seen = nullptr;
    QTimer::singleShot(0, [&] {
        seen = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (seen)
            seen->button(QMessageBox::No)->click();
    });
    const int answer = MessageBox(owner.GetSafeHwnd(),
                                  QStringLiteral("Another user is accessing this fax. Do you want "
                                                 "to close it?"),
                                  QStringLiteral("Orvane Message"),
                                  MB_YESNO | MB_ICONQUESTION);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(answer, IDNO);
}

TEST_F(UiWidgetsTest, SaveDialogGivesANameWithoutExtensionTheChosenTypes)
{
    InstallWidgetUi();
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    FileDialogRequest request;
    request.save = true;
    request.folder = folder.path();
    request.filter = QStringLiteral("*.tif|*.tif|*.pdf|*.pdf||");
    request.defaultExtension = QStringLiteral("tif");
    const struct
    {
        int type;
        const char *suffix;
    } cases[] = {{1, ".pdf"}, {0, ".tif"}};
    for (const auto &c : cases) {
        QStringList types;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // What the user does: picks the type in the list, types a bare name, saves.
            auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            for (int i = 0; combo && i < combo->count(); ++i)
                types << combo->itemText(i);
            if (combo) {
                combo->setCurrentIndex(c.type);
                emit combo->activated(c.type);
                emit combo->textActivated(combo->itemText(c.type));
            }
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(u"report"_qs);
            static_cast<QDialog *>(dialog)->accept(); // the Save button
        });
        const QStringList chosen = PickFiles(request);
        EXPECT_EQ(types, (QStringList{u"TIFF image (*.tif)"_qs, u"PDF document (*.pdf)"_qs}));
        ASSERT_EQ(chosen.size(), 1);
        EXPECT_EQ(QFileInfo(chosen.front()).fileName(), u"report"_qs + QLatin1String(c.suffix));
    }
}

TEST_F(UiWidgetsTest, DialogsAreAtLeastAsWideAsTheirTitles)
{
    InstallWidgetUi();
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    QDialog dialog;
    dialog.setWindowTitle(u"Orvane Fax Printer Setup"_qs);
    dialog.resize(40, 40);
    dialog.show();
    EXPECT_GE(dialog.width(), metrics.horizontalAdvance(dialog.windowTitle()));
    EXPECT_GE(dialog.width(), CDialogTitleWidth::NeededWidth(dialog.windowTitle(), metrics));
    // A longer title later widens it again; a wider dialog stays as it is.
    dialog.setWindowTitle(u"Application Language: choose the language of the program"_qs);
    EXPECT_GE(dialog.width(), metrics.horizontalAdvance(dialog.windowTitle()));
    dialog.resize(2000, 300);
    dialog.setWindowTitle(u"Or"_qs);
    EXPECT_EQ(dialog.width(), 2000);
}

// A long call runs off the window's thread: the window's timers go on, a busy box shows once the
// wait is noticed, and its Cancel reaches the call, which RunBusy waits for to its end. A short
// call shows no box.
TEST_F(UiWidgetsTest, ALongCallShowsABusyBoxWhoseCancelReachesIt)
{
    InstallWidgetUi();
    QWidget window;
    window.show();
    std::atomic<bool> onGuiThread{false};
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    bool boxShown = false;
    QTimer user;
    WhenBusyBoxShows(user, [&](QProgressDialog &box) {
        boxShown = box.labelText() == u"Converting"_qs;
        EXPECT_TRUE(SaveScreenshot(&box, u"busy_box"_qs));
        if (auto *button = box.findChild<QPushButton *>())
            button->click();
    });
    bool sawCancel = false;
    bool ended = false;
    QElapsedTimer clock;
    clock.start();
    RunBusy(u"Converting"_qs, [&](const std::atomic<bool> &cancel) {
        onGuiThread = QThread::currentThread() == qApp->thread();
        QElapsedTimer bound;
        bound.start();
        while (!cancel && bound.elapsed() < 10000)
            QThread::msleep(5);
        sawCancel = cancel;
        ended = true;
    });
    EXPECT_TRUE(ended);
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(boxShown);
    EXPECT_FALSE(onGuiThread);
    EXPECT_GE(ticks, 5);
    EXPECT_LT(clock.elapsed(), 10000);

    user.stop();
    boxShown = false;
    user.start(5);
    RunBusy(u"Converting"_qs, [](const std::atomic<bool> &) { QThread::msleep(50); });
    EXPECT_FALSE(boxShown);
}

// A call asked for by a timer while the window's thread waits for another is refused without
// running, and the call below goes on to its own end, not cancelled.
TEST_F(UiWidgetsTest, ACallAskedDuringABusyWaitIsRefused)
{
    InstallWidgetUi();
    QWidget window;
    window.show();
    bool nestedRan = false;
    bool nestedAccepted = true;
    std::atomic<bool> nestedDone{false};
    QTimer::singleShot(20, [&] {
        nestedAccepted = RunBusy(u"Converting"_qs,
                                 [&](const std::atomic<bool> &) { nestedRan = true; });
        nestedDone = true;
    });
    bool outerCancelled = true;
    const bool outerAccepted = RunBusy(u"Converting"_qs, [&](const std::atomic<bool> &cancel) {
        QElapsedTimer bound;
        bound.start();
        while (!nestedDone && !cancel && bound.elapsed() < 10000)
            QThread::msleep(5);
        outerCancelled = cancel;
    });
    EXPECT_TRUE(nestedDone);
    EXPECT_FALSE(nestedAccepted);
    EXPECT_FALSE(nestedRan);
    EXPECT_TRUE(outerAccepted);
    EXPECT_FALSE(outerCancelled);
    // Once the wait is over, a call is run again.
    bool laterRan = false;
    EXPECT_TRUE(RunBusy(u"Converting"_qs, [&](const std::atomic<bool> &) { laterRan = true; }));
    EXPECT_TRUE(laterRan);
}

// What the user does in the program's windows during a busy wait is dropped, not run once the
// wait is over: a double-click on a command's button, a key typed, a shortcut, the window
// manager's close; before the box shows and while it does. The box's Cancel is still taken.
TEST_F(UiWidgetsTest, ABusyWaitDropsTheWindowsInputAndKeepsItsCancel)
{
    InstallWidgetUi();
    QWidget window;
    window.resize(300, 200);
    auto *button = new QPushButton(u"Delete"_qs, &window);
    auto *edit = new QLineEdit(&window);
    edit->move(0, 60);
    auto *shortcut = new QAction(&window);
    shortcut->setShortcut(Qt::CTRL | Qt::Key_D);
    window.addAction(shortcut);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    edit->setFocus();
    int clicks = 0;
    int shortcuts = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QObject::connect(shortcut, &QAction::triggered, [&] { ++shortcuts; });

    const auto useTheWindow = [&] {
        // Through the window, as the window system delivers it, and to the widgets.
        QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClicks(edit, u"x"_qs);
        QTest::keyClick(edit, Qt::Key_D, Qt::ControlModifier);
        QCloseEvent close;
        QCoreApplication::sendEvent(window.windowHandle(), &close);
    };
    QTimer::singleShot(50, useTheWindow);
    bool usedUnderTheBox = false;
    QTimer user;
    WhenBusyBoxShows(user, [&](QProgressDialog &box) {
        useTheWindow();
        usedUnderTheBox = true;
        if (auto *cancel = box.findChild<QPushButton *>())
            QTest::mouseClick(cancel, Qt::LeftButton);
    });
    bool sawCancel = false;
    RunBusy(u"Deleting"_qs, [&](const std::atomic<bool> &cancel) {
        QElapsedTimer bound;
        bound.start();
        while (!cancel && bound.elapsed() < 10000)
            QThread::msleep(5);
        sawCancel = cancel;
    });
    EXPECT_TRUE(usedUnderTheBox);
    EXPECT_TRUE(sawCancel);
    // Nothing of it comes after the wait either.
    ProcessEventsUntil([] { return false; }, 200);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(shortcuts, 0);
    EXPECT_EQ(edit->text(), QString());
    EXPECT_TRUE(window.isVisible());

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

// A press made before a hold began is ended by its release during the hold: the button comes up
// (without a click, under the wait), where it stayed held down until the hold ended. A press
// made during the hold is dropped with its release.
TEST_F(UiWidgetsTest, APressFromBeforeAHoldIsReleased)
{
    QWidget window;
    window.resize(200, 100);
    auto *button = new QPushButton(u"Apply"_qs, &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QWindow *handle = window.windowHandle();
    const QPoint at = button->geometry().center();

    QTest::mousePress(handle, Qt::LeftButton, {}, at);
    ASSERT_TRUE(button->isDown());
    {
        CInputHold hold(&window);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, at);
        EXPECT_FALSE(button->isDown());
        QTest::mousePress(handle, Qt::LeftButton, {}, at);
        EXPECT_FALSE(button->isDown());
        QTest::mouseRelease(handle, Qt::LeftButton, {}, at);
    }
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(handle, Qt::LeftButton, {}, at);
    EXPECT_EQ(clicks, 1);
}

// Counts the mouse releases that reach a widget.
class CReleaseCount : public QObject
{
public:
    explicit CReleaseCount(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            ++count;
        return false;
    }
};

// Under a hold inside another, a press from before both is ended once, by one release; a press
// made under the outer hold alone is not one from before for the inner; a press in a window
// only the outer hold holds is ended by it.
TEST_F(UiWidgetsTest, NestedHoldsEndAPressFromBeforeOnce)
{
    QWidget window;
    window.resize(200, 100);
    auto *button = new QPushButton(u"Apply"_qs, &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    CReleaseCount releases(button);
    QWindow *handle = window.windowHandle();
    const QPoint at = button->geometry().center();

    QTest::mousePress(handle, Qt::LeftButton, {}, at);
    {
        CInputHold outer(&window);
        {
            CInputHold inner(&window);
            QTest::mouseRelease(handle, Qt::LeftButton, {}, at);
            EXPECT_FALSE(button->isDown());
            EXPECT_EQ(releases.count, 1);
        }
        QTest::mouseClick(handle, Qt::LeftButton, {}, at);
        EXPECT_EQ(releases.count, 1);

        QTest::mousePress(handle, Qt::LeftButton, {}, at);
        {
            CInputHold inner(&window);
            QTest::mouseRelease(handle, Qt::LeftButton, {}, at);
        }
        EXPECT_EQ(releases.count, 1);
    }
    // An inner hold of another window leaves the press to the outer hold.
    QWidget other;
    other.show();
    QTest::mousePress(handle, Qt::LeftButton, {}, at);
    {
        CInputHold outer(nullptr);
        CInputHold inner(&other);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, at);
        EXPECT_FALSE(button->isDown());
        EXPECT_EQ(releases.count, 2);
    }
    EXPECT_EQ(clicks, 0);
}

// A drag begun before a hold goes no further under it: the splitter's handle stays where it was.
TEST_F(UiWidgetsTest, ADragFromBeforeAHoldStopsUnderIt)
{
    QSplitter splitter;
    splitter.resize(300, 100);
    splitter.setOpaqueResize(true);
    splitter.addWidget(new QWidget);
    splitter.addWidget(new QWidget);
    splitter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splitter));
    QWindow *handle = splitter.windowHandle();
    const QPoint at = splitter.handle(1)->geometry().center();
    const QList<int> sizes = splitter.sizes();

    QTest::mousePress(handle, Qt::LeftButton, {}, at);
    {
        CInputHold hold(&splitter);
        QTest::mouseMove(handle, at + QPoint(60, 0));
        EXPECT_EQ(splitter.sizes(), sizes);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, at + QPoint(60, 0));
    }
    EXPECT_EQ(splitter.sizes(), sizes);
}

// Qt drops the mouse's events for a window under a modal box: a press from before a busy wait
// whose release comes while the busy box shows is still ended, and nothing is clicked.
TEST_F(UiWidgetsTest, APressFromBeforeABusyWaitIsReleasedUnderTheBox)
{
    InstallWidgetUi();
    QWidget window;
    window.resize(200, 100);
    // A tool bar's button, pressed while the focus is in the edit: the box's taking the focus
    // does not lift it.
    auto *button = new QToolButton(&window);
    button->setText(u"Apply"_qs);
    auto *edit = new QLineEdit(&window);
    edit->move(0, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    edit->setFocus();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QWindow *handle = window.windowHandle();
    const QPoint at = button->geometry().center();
    QCursor::setPos(window.mapToGlobal(at));
    QTest::mousePress(handle, Qt::LeftButton, {}, at);
    ASSERT_TRUE(button->isDown());

    bool releasedUnderTheBox = false;
    bool downAfter = true;
    QTimer user;
    WhenBusyBoxShows(user, [&](QProgressDialog &box) {
        QTest::mouseRelease(handle, Qt::LeftButton, {}, at);
        releasedUnderTheBox = true;
        downAfter = button->isDown();
        if (auto *cancel = box.findChild<QPushButton *>())
            QTest::mouseClick(cancel, Qt::LeftButton);
    });
    RunBusy(u"Deleting"_qs, [&](const std::atomic<bool> &cancel) {
        QElapsedTimer bound;
        bound.start();
        while (!cancel && bound.elapsed() < 10000)
            QThread::msleep(5);
    });
    EXPECT_TRUE(releasedUnderTheBox);
    EXPECT_FALSE(downAfter);
    EXPECT_FALSE(button->isDown());
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(handle, Qt::LeftButton, {}, at);
    EXPECT_EQ(clicks, 1);
}

// A hold of every window holds a window hidden when it began (the main window in the tray) that
// shows under it too.
TEST_F(UiWidgetsTest, AHoldOfEveryWindowHoldsOneShownUnderIt)
{
    QWidget window;
    window.resize(200, 100);
    auto *button = new QPushButton(u"Apply"_qs, &window);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    const QPoint at = button->geometry().center();
    {
        CInputHold hold(nullptr);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
        EXPECT_EQ(clicks, 0);
    }
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(clicks, 1);
}

} // namespace
