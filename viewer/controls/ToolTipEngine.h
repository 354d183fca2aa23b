#pragma once

#include "viewer/controls/DrawEffects.h"
#include "viewer/controls/MarkupRenderer.h"
#include "viewer/controls/ToolTipPlacement.h"

#include <QImage>
#include <QRegion>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class IToolTipHost;
class ITextMeasurer;

// The balloon tooltip without its window: tip records, measuring and placing, the region, the
// background, the picture at a transparency, and the show, auto-hide and fade state machine
// that runs on five timers. The window forwards its timers, mouse, keys and activation here.
class CToolTipEngine
{
public:
    enum Timer {
        TimerShow = 256,
        TimerHide = 257,
        TimerFadeIn = 258,
        TimerFadeOut = 259,
        TimerAnimation = 260
    };
    enum State { Hidden = 0, Appearing = 1, Shown = 2, Disappearing = 3 };
    enum Mask {
        MaskStyles = 0x01,
        MaskEffect = 0x02,
        MaskColours = 0x04,
        MaskDirection = 0x08,
        MaskBehaviour = 0x10,
        MaskTransparency = 0x20
    };
    enum Behaviour {
        ShowAgain = 0x01,
        FollowMouse = 0x02,
        KeepInTool = 0x04,
        KeepOnTip = 0x08,
        NoAutoHide = 0x10
    };
    enum Size {
        CornerX,
        CornerY,
        MarginX,
        MarginY,
        AnchorWidth,
        AnchorHeight,
        AnchorDistance,
        Reserved1,
        Reserved2,
        SizeCount
    };
    enum Delay {
        DelayAutoHide = 2,
        DelayInitial = 3,
        DelayFadeIn = 4,
        DelayFadeOut = 5,
        DelayAnimation = 6
    };

    // One tip: the unit that is shown. Fields whose mask bit is clear take the defaults.
    struct ToolRecord
    {
        uint32_t toolId = 0;
        QRect bounds; // in the tool window's coordinates; empty: the whole window
        QString text;
        uint32_t mask = 0;
        uint32_t styles = 0;
        int direction = 0;
        int effect = 0;
        int behaviour = 0;
        int granularity = 0;
        int transparency = 0;
        COLORREF colourBegin = 0, colourMiddle = 0, colourEnd = 0;
    };
    // A tool found under the mouse by the window.
    struct ToolHit
    {
        quintptr window = 0;
        QRect bounds;
        ToolRecord record;
    };

    explicit CToolTipEngine(IToolTipHost &host, ITextMeasurer *measurer = nullptr);

    // The sizes of a balloon (non-zero) or a plain rectangle, and the animation tick.
    void Create(bool balloon);
    void Destroy();

    // point in screen coordinates; icon: a handle of the icon registry, or 0.
    void ShowHelpTooltip(const QPoint &point, const QString &text, uint32_t icon);
    void HideTooltip();
    void Pop();
    // The markup a help tip shows.
    static QString HelpText(const QString &text, uint32_t icon);

    void OnTimer(int id);
    // A mouse move anywhere in the relayed windows: onTip when it is over the tip window; tool
    // is what lies under the mouse.
    void RelayMouseMove(const QPoint &screenPoint, bool onTip, const std::optional<ToolHit> &tool);
    // A left click on the tip (in its coordinates): the link under it, then the tip goes.
    void RelayClickOnTip(const QPoint &tipPoint);
    // Other buttons, the wheel, keys; the application losing the focus.
    void RelayPop() { Pop(); }
    // The cursor over the tip: true for the hand.
    bool SetCursor(const QPoint &tipPoint) { return m_renderer.SetCursor(tipPoint); }

    // The window's picture at the current transparency: the tip over its shadow on a
    // transparent ground (the desktop under the window shows through).
    QImage RenderTip(bool opaque = false);

    // Setters.
    void SetDelayTime(int kind, int ms);
    int GetDelayTime(int kind) const;
    void SetSize(int index, int value);
    int GetSize(int index) const;
    void SetDefaultSizes(bool balloon);
    void SetColorBk(COLORREF colour) { SetColorBk(colour, colour, colour); }
    void SetColorBk(COLORREF begin, COLORREF middle, COLORREF end);
    void SetEffectBk(int effect, int granularity);
    void SetBehaviour(int behaviour) { m_defaults.behaviour = behaviour; }
    void SetDirection(int direction) { m_defaults.direction = direction; }
    void SetTransparency(int transparency)
    {
        m_defaults.transparency = std::clamp(transparency, 0, 100);
    }
    // The frame is drawn only with a brush of non-zero width and height.
    void SetBorder(std::optional<COLORREF> brush, int width, int height);
    void SetTooltipShadow(
        int offsetX, int offsetY, int darkness, bool gradient, int blurX, int blurY);
    void EnableFadeIn(bool on) { m_fadeInOn = on; }
    void EnableFadeOut(bool on) { m_fadeOutOn = on; }
    void SetRedrawOnRequest(bool on) { m_redrawOnRequest = on; }
    bool RedrawOnRequest() const { return m_redrawOnRequest; }
    // Called with the tool window, the display point and the record just before a tip is
    // measured; it may change them.
    using Notifier = std::function<void(quintptr, QPoint &, ToolRecord &)>;
    void SetNotify(Notifier notifier) { m_notifier = std::move(notifier); }

    // The shadow's grey (0..255) at transparency t: 255 is no shadow.
    static int ShadowGrey(int darkness, int transparency);
    // A window as the inspector describes it.
    struct InspectedWindow
    {
        QString className;
        QString title;
        quint32 handle = 0;
        QString controlId;
        quint32 styles = 0;
        QRect rect; // in screen coordinates
        bool hasTooltip = false;
    };
    // The inspector's table: the window, its owner (or "N/A") and the cursor position.
    static QString InspectorText(const InspectedWindow &window,
                                 const std::optional<InspectedWindow> &owner,
                                 const QPoint &cursor);
    // Inspector mode: every move describes the window under the cursor, shown after the
    // initial delay (the window gives the text; the tip window itself is the tool).
    void SetInspectorMode(bool on) { m_inspector = on; }
    bool InspectorMode() const { return m_inspector; }
    void RelayInspectorMove(const QPoint &screenPoint, quintptr tipWindow, const QString &text);

    // A value for the inspector's table: "<" made "?", cut to 21 characters and " ..." when
    // longer than 25.
    static QString InspectorValue(QString value);

    State GetState() const { return m_state; }
    int Transparency() const { return m_transparency; }
    const ToolRecord &Current() const { return m_current; }
    const CToolTipPlacement::Result &Placed() const { return m_placed; }
    const QRegion &Region() const { return m_region; }
    QRect WindowRect() const { return m_windowRect; }
    bool HasBorder() const { return m_border.has_value(); }
    int ShadowDarkness() const { return m_shadowDarkness; }
    CMarkupRenderer &Renderer() { return m_renderer; }

private:
    void SetNewToolTip(
        quintptr window, const QRect &bounds, const ToolRecord &record, bool useDelay, int help);
    void ShowStep();
    void AutoHideStep();
    void FadeInStep();
    void FadeOutStep();
    void StartAutoHide();
    bool Display(const QPoint &point);
    void ForgetTool();
    void FillDefaults(ToolRecord &record) const;

    IToolTipHost &m_host;
    CMarkupRenderer m_renderer;
    std::array<int, SizeCount> m_sizes{};
    ToolRecord m_defaults;
    ToolRecord m_pending, m_current;
    quintptr m_toolWindow = 0;
    QRect m_toolBounds;
    bool m_hasTool = false;
    QPoint m_lastPos;
    State m_state = Hidden;
    int m_transparency = 0;
    bool m_pendingShow = false;
    bool m_pendingUseDelay = false;
    int m_helpPending = 0; // the tip being set up is a help tip
    int m_helpCurrent = 0; // the tip shown is one
    int m_autoHide = 5000, m_initial = 500, m_fadeIn = 0, m_fadeOut = 0, m_animation = 0;
    bool m_fadeInOn = true, m_fadeOutOn = true;
    bool m_redrawOnRequest = true;
    bool m_created = false;
    bool m_inspector = false;
    std::optional<COLORREF> m_border;
    int m_borderWidth = 1, m_borderHeight = 1;
    int m_shadowX = 6, m_shadowY = 6, m_shadowDarkness = 50;
    bool m_shadowGradient = true;
    int m_shadowBlurX = 7, m_shadowBlurY = 7;
    Notifier m_notifier;

    CToolTipPlacement::Result m_placed;
    QRegion m_region;
    QRect m_windowRect;
    QImage m_background;
    CDrawEffects m_effects;
};
