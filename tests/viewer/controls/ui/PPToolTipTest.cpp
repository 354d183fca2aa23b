/*
 * Exercises the real tip window over a Qt dialog: showing, dismissing, fading, finding tools and
 * letting another window alter a tip. The fixture joins the dialog, the tip and a recording URL
 * opener; input goes in through QTest and results are read from the window and its engine. Link
 * areas come from painting the tip, so tests that need them grab the window first. Fades run on
 * real timers, so those checks pump the event loop until the state arrives.
 */
#include "viewer/controls/ui/PPToolTip.h"

#include "viewer/controls/IconRegistry.h"
#include "viewer/controls/MarkupResources.h"
#include "viewer/controls/UrlOpener.h"

#include "tests/support/GuiTest.h"

#include <QDialog>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class FakeOpener : public IUrlOpener
{
public:
    // Returning true reports success; the address is just recorded, so no browser starts.
    bool Open(const QString &url) override
    {
        m_opened.push_back(url);
        return true;
    }
    bool OpenFallback(const QString &) override { return false; }
    QStringList m_opened;
};

class FakeResources : public IMarkupResources
{
public:
    QImage Image(int) override { return QImage(); }
    QString String(int id) override
    {
        // Two lines in one string: the tip takes the part after the line break, so FindTool is
        // expected to give just Open.
        return id == 57600 ? QStringLiteral("Open a fax\nOpen") : QString();
    }
};

// Rewrites every tip before it is measured.
class NotifyTarget : public CMessageWindow
{
public:
    NotifyTarget() { CreateHandle(false); }
    // Destroyed here, while WindowProc still belongs to this class; from the base destructor,
    // calls would no longer reach the override.
    ~NotifyTarget() override { DestroyHandle(); }
    int m_count = 0;

protected:
    LRESULT WindowProc(MSG &msg) override
    {
        if (msg.message == CPPToolTip::NotifyMessage) {
            auto *notify = reinterpret_cast<CPPToolTip::Notify *>(msg.lParam);
            if (notify->code == CPPToolTip::NotifyCode) {
                ++m_count;
                // Both writes go through pointers into the sender's data, so the changed text and
                // the point moved by 10 take effect on the tip being shown.
                notify->record->text = QStringLiteral("Changed");
                *notify->point += QPoint(10, 0);
            }
        }
        return 0;
    }
};

QImage Bulb()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so the background must be cleared before drawing.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 200, 0));
    p.setPen(QColor(120, 90, 0));
    p.drawEllipse(QRect(4, 2, 24, 24));
    p.fillRect(QRect(11, 26, 10, 5), QColor(90, 90, 90));
    return image;
}

// As a base class it is constructed before the fixture's members; widgets cannot be created until
// the application exists.
struct App
{
    App() { TestApplication(); }
};

struct Fixture : App
{
    QDialog dialog;
    CPPToolTip tip;
    FakeOpener opener;
    Fixture()
    {
        dialog.resize(400, 300);
        dialog.show();
        // The non-fatal check is needed in a constructor, where the ASSERT forms do not compile.
        EXPECT_TRUE(tip.Create(&dialog, true));
        tip.Engine().Renderer().SetUrlOpener(&opener);
    }
};

const QString kMarkup = QStringLiteral(
    "<b>Cover page</b><br>Sends the <font color=darkblue>first page</font> as a cover.<br>"
    "<table border=1 cellpadding=2><tr><td bgcolor=window>Pages</td><td>3</td></tr>"
    "<tr><td bgcolor=window>Resolution</td><td>Fine</td></tr></table>"
    "<a href=\"https://example.com/help\">More help</a>");

} // namespace

TEST(PPToolTip, HelpTipAtThePointUntilHidden)
{
    Fixture f;
    // The registry hands out the number that stands for the image in the tip; it is removed at the
    // end so that the entry does not outlast the test.
    const uint32_t icon = CIconRegistry::Add(Bulb());
    const QPoint point(300, 200);
    f.tip.ShowHelpTooltip(point, kMarkup, icon);
    ASSERT_TRUE(f.tip.isVisible());
    // The anchor's point lies on the given point.
    EXPECT_EQ(f.tip.geometry().topLeft() + f.tip.Engine().Placed().anchor, point);
    EXPECT_TRUE(f.tip.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(f.tip.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    // The icon, the table and the link are all there.
    f.tip.grab(); // lays out the link areas
    EXPECT_FALSE(f.tip.Engine().Renderer().LinkAreas().empty());
    SaveScreenshot(&f.tip, QStringLiteral("balloon_help_tip"));

    // Mouse moves never hide a help tip; HideTooltip does (no fade-out by default).
    QTest::mouseMove(&f.dialog, QPoint(10, 10));
    EXPECT_TRUE(f.tip.isVisible());
    f.tip.HideTooltip();
    EXPECT_FALSE(f.tip.isVisible());
    CIconRegistry::Remove(icon);
}

TEST(PPToolTip, KeyOrClickPops)
{
    Fixture f;
    f.tip.ShowHelpTooltip({300, 200}, kMarkup, 0);
    ASSERT_TRUE(f.tip.isVisible());
    // A left click on the owner leaves the tip; a right click or a key takes it away.
    QTest::mouseClick(&f.dialog, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(f.tip.isVisible());
    QTest::mouseClick(&f.dialog, Qt::RightButton, {}, QPoint(20, 20));
    EXPECT_FALSE(f.tip.isVisible());
    f.tip.ShowHelpTooltip({300, 200}, kMarkup, 0);
    QTest::keyClick(&f.dialog, Qt::Key_A);
    EXPECT_FALSE(f.tip.isVisible());

    // A click on the link opens it and the tip goes.
    f.tip.ShowHelpTooltip({300, 200}, kMarkup, 0);
    f.tip.grab();
    const auto &links = f.tip.Engine().Renderer().LinkAreas();
    ASSERT_FALSE(links.empty());
    // The link's rectangle is in the tip's own coordinates, so its centre can serve directly as
    // the click position.
    QTest::mouseClick(&f.tip, Qt::LeftButton, {}, links.front().rect.center());
    EXPECT_EQ(f.opener.m_opened, QStringList{"https://example.com/help"});
    EXPECT_FALSE(f.tip.isVisible());
}

TEST(PPToolTip, FadesOnItsTimers)
{
    Fixture f;
    f.tip.Engine().SetDelayTime(CToolTipEngine::DelayFadeIn, 5);
    f.tip.Engine().SetDelayTime(CToolTipEngine::DelayFadeOut, 5);
    f.tip.ShowHelpTooltip({300, 200}, QStringLiteral("Hint"), 0);
    // No events have been processed since the tip was shown, so the fade cannot have advanced yet.
    EXPECT_EQ(f.tip.Engine().GetState(), CToolTipEngine::Appearing);
    EXPECT_TRUE(
        ProcessEventsUntil([&] { return f.tip.Engine().GetState() == CToolTipEngine::Shown; }));
    f.tip.HideTooltip();
    EXPECT_TRUE(ProcessEventsUntil([&] { return !f.tip.isVisible(); }));
    EXPECT_EQ(f.tip.Engine().GetState(), CToolTipEngine::Hidden);
}

TEST(PPToolTip, FindsToolsAndToolbarButtons)
{
    Fixture f;
    FakeResources resources;
    f.tip.Engine().Renderer().SetResources(&resources);
    auto *layout = new QVBoxLayout(&f.dialog);
    auto *bar = new QToolBar;
    QAction *open = bar->addAction(QStringLiteral("Open"));
    // The action's data is the string id by which the toolbar lookup finds the text in the
    // resources.
    open->setData(57600);
    auto *button = new QPushButton(QStringLiteral("Send"));
    auto *disabled = new QPushButton(QStringLiteral("Off"));
    disabled->setEnabled(false);
    layout->addWidget(bar);
    layout->addWidget(button);
    layout->addWidget(disabled);
    f.tip.AddToolBar(bar);
    f.tip.AddTool(button, QStringLiteral("Sends it"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return button->isVisible() && bar->isVisible(); }));
    // Added after the wait because the geometry is settled once the layout has run; it is relative
    // to the dialog, which is also the tool's window.
    f.tip.AddTool(&f.dialog, QStringLiteral("beneath"), disabled->geometry());

    const auto onBar = f.tip.FindTool(bar->mapToGlobal(bar->actionGeometry(open).center()));
    ASSERT_TRUE(onBar);
    EXPECT_EQ(onBar->record.text, "Open");
    const auto onButton = f.tip.FindTool(button->mapToGlobal(QPoint(5, 5)));
    ASSERT_TRUE(onButton);
    EXPECT_EQ(onButton->record.text, "Sends it");
    // A disabled child gives way to its window, whose rectangles are looked up.
    const auto onDisabled = f.tip.FindTool(disabled->mapToGlobal(QPoint(5, 5)));
    ASSERT_TRUE(onDisabled);
    EXPECT_EQ(onDisabled->record.text, "beneath");
    EXPECT_FALSE(f.tip.FindTool(f.dialog.mapToGlobal(QPoint(2, 2)))); // in no rectangle
    // The inspector's description of a widget.
    button->setObjectName(QStringLiteral("1001"));
    const auto described = f.tip.Describe(button);
    EXPECT_EQ(described.className, "QPushButton");
    EXPECT_EQ(described.controlId, "1001");
    // The position is expected in screen coordinates, unlike geometry(), which is relative to the
    // parent.
    EXPECT_EQ(described.rect, QRect(button->mapToGlobal(QPoint(0, 0)), button->size()));
    EXPECT_TRUE(described.hasTooltip);

    f.tip.RemoveAllTools();
    EXPECT_FALSE(f.tip.FindTool(button->mapToGlobal(QPoint(5, 5))));
}

TEST(PPToolTip, NotificationMayChangeTheTip)
{
    Fixture f;
    NotifyTarget target;
    f.tip.SetNotify(target.GetSafeHwnd());
    f.tip.ShowHelpTooltip({300, 200}, QStringLiteral("Hint"), 0);
    EXPECT_EQ(target.m_count, 1);
    EXPECT_EQ(f.tip.Engine().Current().text, "Changed");
    // 300 plus the 10 added by the target; the anchor follows the changed point.
    EXPECT_EQ(f.tip.geometry().topLeft() + f.tip.Engine().Placed().anchor, QPoint(310, 200));
}
