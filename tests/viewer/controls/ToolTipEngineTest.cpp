/*
 * Drives the tool tip engine through a fake host instead of a real window, so that delays and
 * fades can be checked to the millisecond. Tests call the engine's relay and show methods; the
 * engine answers through the host with timers, moves and visibility, which the host records.
 * Advance then feeds due timers back into OnTimer, closing the loop, so a host needs its engine
 * pointer set before time is advanced. Later tests cover placement with a shadow, setter limits,
 * rendered pixels and the inspector's markup.
 */
#include "viewer/controls/ToolTipEngine.h"
#include "viewer/controls/ToolTipHost.h"

#include "FixedMeasurer.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The window and the desktop, with a clock of its own: timers fire when the test advances it.
class FakeHost : public IToolTipHost
{
public:
    struct Timer
    {
        int interval = 0;
        long due = 0;
    };
    // Keyed by timer id, so setting a running timer again replaces its entry and restarts its
    // interval from now.
    std::map<int, Timer> m_timers;
    long m_now = 0;
    // Matches the point most tests relay, because the engine checks the cursor again when a
    // delayed tip comes due.
    QPoint m_cursor{400, 300};
    bool m_visible = false;
    QRect m_rect;
    int m_repaints = 0;
    CToolTipEngine *m_engine = nullptr;

    void SetTimer(int id, int ms) override { m_timers[id] = {ms, m_now + ms}; }
    void KillTimer(int id) override { m_timers.erase(id); }
    QPoint CursorPos() override { return m_cursor; }
    QRect VirtualScreen() override { return QRect(0, 0, 800, 600); }
    void ShowWindow(const QRect &rect, const QRegion &) override
    {
        m_rect = rect;
        m_visible = true;
    }
    void MoveWindow(const QPoint &topLeft) override { m_rect.moveTopLeft(topLeft); }
    void HideWindow() override { m_visible = false; }
    bool IsWindowVisible() override { return m_visible; }
    void Repaint() override { ++m_repaints; }

    // Fires every timer that falls due within ms, in time order.
    void Advance(int ms)
    {
        // The clock moves to each timer's own due time before the callback, so a timer set inside
        // OnTimer counts from that moment and may itself fire within the same advance. With an
        // interval of 10, Advance(40) fires at 10, 20, 30 and 40, since a timer due exactly at the
        // end is included.
        const long end = m_now + ms;
        for (;;) {
            auto next = m_timers.end();
            // The comparison is strict, so of two timers due together the lower id fires first.
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
                if (it->second.due <= end
                    && (next == m_timers.end() || it->second.due < next->second.due))
                    next = it;
            if (next == m_timers.end())
                break;
            m_now = next->second.due;
            // Rearmed before the callback: OnTimer may kill the timer, which erases the entry and
            // leaves next invalid, or set it anew, which must not be overwritten. The minimum of 1
            // ms keeps a zero interval from firing forever at the same instant.
            next->second.due += std::max(1, next->second.interval);
            m_engine->OnTimer(next->first);
        }
        m_now = end;
    }
};

// The engine is built from the host and the measurer, so both are declared before it; members are
// constructed in this order and destroyed in reverse.
struct Tip
{
    FixedMeasurer measurer;
    FakeHost host;
    CToolTipEngine engine{host, &measurer};
    Tip()
    {
        EnsureGuiApplication();
        host.m_engine = &engine;
        engine.Create(true);
    }
    // The window number tells tools apart: the same number with the same text stands for staying
    // within one tool, another number for moving to a different one.
    CToolTipEngine::ToolHit Tool(const QString &text, quintptr window = 1)
    {
        CToolTipEngine::ToolHit hit;
        hit.window = window;
        hit.record.text = text;
        return hit;
    }
};

enum Action { Help, Help2, Tool, Move, Hide, Click, Key, Wait };
struct Step
{
    Action action;
    int ms; // Wait: how long
    CToolTipEngine::State state;
    int transparency; // -1: not checked
};

} // namespace

TEST(ToolTipEngine, StateMachineOverTime)
{
    using S = CToolTipEngine::State;
    struct Scenario
    {
        const char *what;
        // The fade values are the time between steps of 20. A fade-in of 10 with a resting
        // transparency of 30 goes 100, 80, 60, 40 at 0, 10, 20 and 30 ms; the next step would
        // reach 20, past the resting value, so it stops at 30 and the tip is Shown. A fade-out of
        // 10 takes 50 ms from 0 to 100. Zero skips the fade.
        int fadeIn, fadeOut, resting;
        std::vector<Step> steps;
    } scenarios[] = {
        {"help tip without fades: shown at once, never hides by itself, mouse moves ignored",
         0,
         0,
         0,
         {{Help, 0, S::Shown, 0},
          {Wait, 60000, S::Shown, 0},
          {Move, 0, S::Shown, 0},
          {Hide, 0, S::Hidden, 100}}},
        {"fade-in in steps of 20 down to the resting transparency",
         10,
         0,
         30,
         {{Help, 0, S::Appearing, 100},
          {Wait, 10, S::Appearing, 80},
          {Wait, 20, S::Appearing, 40},
          {Wait, 10, S::Shown, 30},
          {Wait, 50, S::Shown, 30}}},
        {"hide during fade-in",
         10,
         0,
         0,
         {{Help, 0, S::Appearing, 100},
          {Wait, 10, S::Appearing, 80},
          {Hide, 0, S::Hidden, 100},
          {Wait, 100, S::Hidden, 100}}},
        {"fade-out in steps of 20",
         0,
         10,
         0,
         {{Help, 0, S::Shown, 0},
          {Hide, 0, S::Disappearing, 0},
          {Wait, 40, S::Disappearing, 80},
          {Wait, 10, S::Hidden, 100}}},
        {"a new tip during fade-out waits and shows at its end",
         0,
         10,
         0,
         {{Help, 0, S::Shown, 0},
          {Hide, 0, S::Disappearing, 0},
          {Help2, 0, S::Disappearing, 0},
          {Wait, 50, S::Shown, 0}}},
        {"a relayed tool: initial delay, then auto-hide",
         0,
         0,
         0,
         {{Tool, 0, S::Hidden, -1},
          {Wait, 499, S::Hidden, -1},
          {Wait, 1, S::Shown, 0},
          {Wait, 4999, S::Shown, 0},
          {Wait, 1, S::Hidden, 100}}},
        {"click on the tip pops it",
         0,
         10,
         0,
         {{Help, 0, S::Shown, 0}, {Click, 0, S::Hidden, -1}, {Wait, 100, S::Hidden, -1}}},
        {"a key pops it, fades or not",
         10,
         10,
         0,
         {{Help, 0, S::Appearing, 100}, {Key, 0, S::Hidden, -1}, {Wait, 100, S::Hidden, -1}}},
    };
    for (const Scenario &sc : scenarios) {
        Tip tip;
        tip.engine.SetDelayTime(CToolTipEngine::DelayFadeIn, sc.fadeIn);
        tip.engine.SetDelayTime(CToolTipEngine::DelayFadeOut, sc.fadeOut);
        tip.engine.SetTransparency(sc.resting);
        int index = 0;
        for (const Step &step : sc.steps) {
            switch (step.action) {
            case Help:
                tip.engine.ShowHelpTooltip({400, 300}, QStringLiteral("first"), 0);
                break;
            case Help2:
                tip.engine.ShowHelpTooltip({400, 300}, QStringLiteral("second"), 0);
                break;
            case Tool:
                tip.engine.RelayMouseMove({400, 300}, false, tip.Tool(QStringLiteral("tool")));
                break;
            case Move:
                tip.engine.RelayMouseMove({10, 10}, false, std::nullopt);
                break;
            case Hide:
                tip.engine.HideTooltip();
                break;
            case Click:
                tip.engine.RelayClickOnTip({5, 5});
                break;
            case Key:
                tip.engine.RelayPop();
                break;
            case Wait:
                tip.host.Advance(step.ms);
                break;
            }
            const std::string where = std::string(sc.what) + ", step " + std::to_string(index++);
            EXPECT_EQ(tip.engine.GetState(), step.state) << where;
            if (step.transparency >= 0) {
                EXPECT_EQ(tip.engine.Transparency(), step.transparency) << where;
            }
            // The window is on screen from the first moment of a fade-in, when it is still fully
            // transparent, until the fade-out has ended.
            const bool visible = step.state != S::Hidden;
            EXPECT_EQ(tip.host.m_visible, visible) << where;
        }
        // Picks the scenario by a word in its description, to check that the waiting tip's text
        // replaced the first; rewording the description would drop this check silently.
        if (std::string(sc.what).find("waits") != std::string::npos) {
            EXPECT_EQ(tip.engine.Current().text, "second");
        }
    }
}

TEST(ToolTipEngine, RelayedToolsAndBehaviour)
{
    // The cursor left without a relayed move: the delayed tip is dropped.
    {
        Tip tip;
        tip.engine.RelayMouseMove({400, 300}, false, tip.Tool("a"));
        // The host's cursor moves but no mouse move is relayed, so the engine can only find out
        // when the 500 ms delay runs out and it asks the host.
        tip.host.m_cursor = {420, 300};
        tip.host.Advance(600);
        EXPECT_EQ(tip.engine.GetState(), CToolTipEngine::Hidden);
        EXPECT_FALSE(tip.host.m_visible);
    }
    // Within the shown tool: hidden by default, kept with 0x04, followed with 0x02.
    struct Case
    {
        int behaviour;
        CToolTipEngine::State want;
        bool moved;
    } cases[] = {{0, CToolTipEngine::Hidden, false},
                 {CToolTipEngine::KeepInTool, CToolTipEngine::Shown, false},
                 {CToolTipEngine::FollowMouse, CToolTipEngine::Shown, true}};
    for (const Case &c : cases) {
        Tip tip;
        tip.engine.SetBehaviour(c.behaviour);
        tip.engine.RelayMouseMove({400, 300}, false, tip.Tool("a"));
        tip.host.Advance(500);
        ASSERT_EQ(tip.engine.GetState(), CToolTipEngine::Shown);
        const QRect before = tip.host.m_rect;
        tip.host.m_cursor = {410, 305};
        tip.engine.RelayMouseMove({410, 305}, false, tip.Tool("a"));
        EXPECT_EQ(tip.engine.GetState(), c.want) << c.behaviour;
        // For the hidden case this holds because HideWindow leaves m_rect as it was.
        EXPECT_EQ(tip.host.m_rect.topLeft() - before.topLeft(), c.moved ? QPoint(10, 5) : QPoint(0, 0))
            << c.behaviour;
    }
    // Another tool replaces the tip after the delay; nothing under the mouse hides it.
    Tip tip;
    tip.engine.RelayMouseMove({400, 300}, false, tip.Tool("a"));
    tip.host.Advance(500);
    tip.host.m_cursor = {500, 300};
    tip.engine.RelayMouseMove({500, 300}, false, tip.Tool("b", 2));
    tip.host.Advance(500);
    EXPECT_EQ(tip.engine.Current().text, "b");
    tip.engine.RelayMouseMove({600, 300}, false, std::nullopt);
    EXPECT_EQ(tip.engine.GetState(), CToolTipEngine::Hidden);

    // An empty text shows nothing.
    tip.engine.ShowHelpTooltip({400, 300}, QString(), 0);
    // The tip was already hidden, so this checks that an empty text does not bring it back.
    EXPECT_EQ(tip.engine.GetState(), CToolTipEngine::Hidden);
    EXPECT_FALSE(tip.host.m_visible);
}

TEST(ToolTipEngine, WindowPlacedOnThePointWithItsShadow)
{
    Tip tip;
    tip.engine.ShowHelpTooltip({400, 300}, QStringLiteral("abc"), 0);
    // 30 x 16 of text (plus one each way), margins 12: a body of 55 x 41, above the cursor
    // (the default), anchor 16 from the left; the shadow widens the window by 6 x 6.
    const auto &placed = tip.engine.Placed();
    EXPECT_EQ(placed.direction, 0x10);
    EXPECT_EQ(placed.anchor, QPoint(16, 41 + 16));
    // The window starts at (384, 243), the point less the anchor, and measures 61 x 63: the 55 x
    // 57 balloon plus the shadow. The shadow grows to the right and below, so it does not move the
    // anchor.
    EXPECT_EQ(tip.host.m_rect, QRect(400 - 16, 300 - 57, 55 + 6, 57 + 6));

    // Plain: no anchor, margins 3 x 1.
    FixedMeasurer m;
    FakeHost host;
    CToolTipEngine plain(host, &m);
    host.m_engine = &plain;
    plain.Create(false);
    // Offsets of zero keep the shadow from widening the window, so the size below is text and
    // margins alone: 31 + 2 * 3 by 17 + 2 * 1, or 37 x 19.
    plain.SetTooltipShadow(0, 0, 50, true, 7, 7);
    plain.ShowHelpTooltip({400, 300}, QStringLiteral("abc"), 0);
    EXPECT_EQ(host.m_rect.size(), QSize(31 + 6, 17 + 2));
    EXPECT_EQ(host.m_rect.topLeft(), QPoint(400, 300 - 19));
}

TEST(ToolTipEngine, SettersAndTexts)
{
    Tip tip;
    auto &e = tip.engine;
    e.SetSize(9, 77);
    e.SetSize(-1, 77);
    EXPECT_EQ(e.GetSize(9), 0);
    e.SetSize(CToolTipEngine::MarginX, 5);
    EXPECT_EQ(e.GetSize(CToolTipEngine::MarginX), 5);
    // 1 and 7 lie just outside the delay kinds 2 to 6, so neither call may alter a neighbouring
    // value.
    for (int kind : {1, 7}) {
        e.SetDelayTime(kind, 1);
        for (int k = 2; k <= 6; ++k)
            EXPECT_NE(e.GetDelayTime(k), 1) << kind;
    }
    EXPECT_EQ(e.GetDelayTime(CToolTipEngine::DelayInitial), 500);
    EXPECT_EQ(e.GetDelayTime(CToolTipEngine::DelayAutoHide), 5000);
    EXPECT_EQ(e.GetDelayTime(CToolTipEngine::DelayAnimation), 100);
    // The animation timer runs as soon as the engine is created, with no tip shown; a delay of 0
    // stops it.
    EXPECT_TRUE(tip.host.m_timers.count(CToolTipEngine::TimerAnimation));
    e.SetDelayTime(CToolTipEngine::DelayAnimation, 0);
    EXPECT_FALSE(tip.host.m_timers.count(CToolTipEngine::TimerAnimation));

    e.SetTooltipShadow(6, 6, 150, true, 7, 7);
    EXPECT_EQ(e.ShadowDarkness(), 100);
    // Grey is 255 less the darkness share, and transparency pulls it back to white: darkness 50
    // gives 127.5, cut to 127, at full opacity and 255 at full transparency.
    EXPECT_EQ(CToolTipEngine::ShadowGrey(50, 0), 127);
    EXPECT_EQ(CToolTipEngine::ShadowGrey(50, 100), 255);
    EXPECT_EQ(CToolTipEngine::ShadowGrey(100, 0), 0);

    EXPECT_TRUE(e.HasBorder()); // the info text colour, 1 x 1
    e.SetBorder(std::nullopt, 1, 1);
    EXPECT_FALSE(e.HasBorder());
    e.SetBorder(0x0000FF, 0, 1);
    EXPECT_FALSE(e.HasBorder());
    e.SetBorder(0x0000FF, 2, 2);
    EXPECT_TRUE(e.HasBorder());

    EXPECT_EQ(CToolTipEngine::HelpText("Hint", 0), "Hint");
    EXPECT_EQ(CToolTipEngine::HelpText("Hint", 0x1A),
              "<table><tr><td><icon handle=0x1A></td><td>Hint</td></tr></table>");
    EXPECT_EQ(CToolTipEngine::InspectorValue("<a>"), "?a>");
    EXPECT_EQ(CToolTipEngine::InspectorValue(QString(25, u'x')), QString(25, u'x'));
    // 26 characters are one too many: 21 are kept and the four of the ending bring the result back
    // to 25.
    EXPECT_EQ(CToolTipEngine::InspectorValue(QString(26, u'x')), QString(21, u'x') + " ...");
}

TEST(ToolTipEngine, PictureAtTransparency)
{
    Tip tip;
    tip.engine.SetColorBk(0x0000FF); // red
    tip.engine.SetBorder(std::nullopt, 0, 0);
    tip.engine.ShowHelpTooltip({400, 300}, QStringLiteral("abc"), 0);
    const QImage opaque = tip.engine.RenderTip();
    // Inside the body: the background colour; outside the balloon and its shadow: nothing.
    EXPECT_EQ(opaque.pixel(8, 8), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(opaque.pixel(opaque.width() - 1, 0)), 0);
    // Below the body, the shadow darkens through its alpha.
    EXPECT_GT(qAlpha(opaque.pixel(30, 41 + 3)), 0);
    EXPECT_EQ(qRed(opaque.pixel(30, 41 + 3)), 0);

    // Half transparent: the tip at half its alpha, the shadow lighter.
    tip.engine.HideTooltip();
    tip.engine.SetTransparency(50);
    tip.engine.ShowHelpTooltip({400, 300}, QStringLiteral("abc"), 0);
    const QImage half = tip.engine.RenderTip();
    EXPECT_NEAR(qAlpha(half.pixel(20, 2)), 128, 2); // clear of the shadow
    EXPECT_LT(qAlpha(half.pixel(30, 41 + 3)), qAlpha(opaque.pixel(30, 41 + 3)));
    // With true the body is drawn at full alpha although the transparency is still 50.
    EXPECT_EQ(qAlpha(tip.engine.RenderTip(true).pixel(8, 8)), 255);
}

TEST(ToolTipEngine, InspectorDescribesTheWindowUnderTheCursor)
{
    CToolTipEngine::InspectedWindow w;
    w.className = QStringLiteral("QPushButton");
    w.title = QStringLiteral("<Send> and a very long title to cut");
    w.handle = 0x2A;
    w.controlId = QStringLiteral("1001");
    w.styles = 0x50010000;
    // The text prints the far corner as position plus size, (85, 43); QRect's own right() and
    // bottom() would be one less.
    w.rect = QRect(10, 20, 75, 23);
    w.hasTooltip = true;
    const QString text = CToolTipEngine::InspectorText(w, std::nullopt, {30, 40});
    // Fragments are checked with the surrounding brackets so that, for instance, 75 has to fill a
    // whole cell and cannot match inside another number.
    for (const char *part : {"<td width=70 bgcolor=buttonface>Class name</td>"
                             "<td width=130 bgcolor=window>QPushButton</td>",
                             ">?Send> and a very lon ...<",
                             ">0x0000002A<",
                             ">0x50010000<",
                             ">(10, 20)-(85, 43)<",
                             ">75<",
                             ">23<",
                             ">Has Tooltip<",
                             ">N/A<",
                             ">(30, 40)<"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
    EXPECT_TRUE(text.startsWith("<table><tr><td><font color=darkblue>Window</font>"));
    EXPECT_TRUE(text.endsWith("</table></td></tr></table>"));

    // In inspector mode a move shows the description after the initial delay.
    Tip tip;
    tip.engine.SetInspectorMode(true);
    tip.engine.RelayInspectorMove({400, 300}, 7, text);
    tip.host.Advance(500);
    EXPECT_EQ(tip.engine.GetState(), CToolTipEngine::Shown);
    EXPECT_EQ(tip.engine.Current().text, text);
}
