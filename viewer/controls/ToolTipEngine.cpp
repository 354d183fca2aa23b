/*
 * Drives one tooltip from a relayed mouse move or a help request to its finished picture.
 * SetNewToolTip stores a pending record, ShowStep takes it up once the state is Hidden, and
 * Display fills, measures, places and shows it; RenderTip then paints from the background, region
 * and transparency that Display left behind. The timer steps move the state through Appearing,
 * Shown, Disappearing and back to Hidden. m_lastPos ties them to the mouse, because a waiting tip
 * is dropped when the cursor has moved since. A tip that arrives during a fade-out waits in
 * m_pending until FadeOutStep is done.
 */
#include "viewer/controls/ToolTipEngine.h"

#include "viewer/controls/MarkupStyles.h"
#include "viewer/controls/ToolTipHost.h"

#include <QPainter>

#include <algorithm>

namespace {

// Percent of transparency gained or lost per fade tick, so a whole fade between 100 and 0 takes
// five ticks.
constexpr int kFadeStep = 20;

// Both tables follow the order of the Size enum. The zero anchor of the plain table makes
// BalloonRegion return the bare body and gives the window no anchor band.
const int kBalloonSizes[CToolTipEngine::SizeCount] = {16, 16, 12, 12, 12, 16, 16, 0, 0};
const int kPlainSizes[CToolTipEngine::SizeCount] = {0, 0, 3, 1, 0, 0, 0, 0, 0};

} // namespace

// The defaults set here stand in for record fields whose mask bit is clear. Direction 0x10 puts
// the tip above the point, with the anchor near the left end of its lower edge.
CToolTipEngine::CToolTipEngine(IToolTipHost &host, ITextMeasurer *measurer)
    : m_host(host)
    , m_renderer(measurer)
{
    const COLORREF info = CMarkupStyles::SystemColor(QStringLiteral("infobackground"));
    m_defaults.colourBegin = m_defaults.colourMiddle = m_defaults.colourEnd = info;
    m_defaults.effect = CDrawEffects::Solid;
    m_defaults.granularity = 10;
    m_defaults.direction = 0x10;
    m_defaults.behaviour = 0;
    m_border = CMarkupStyles::SystemColor(QStringLiteral("infotext"));
    SetDefaultSizes(true);
}

// Opens the gate that the mouse relays check and starts the animation timer. The whole size table
// is replaced, so SetSize has to be called after this to last.
void CToolTipEngine::Create(bool balloon)
{
    m_created = true;
    SetDefaultSizes(balloon);
    SetDelayTime(DelayAnimation, 100);
}

// Pop leaves the animation timer running, so it is stopped separately through a delay of 0.
void CToolTipEngine::Destroy()
{
    Pop();
    SetDelayTime(DelayAnimation, 0);
    m_created = false;
}

// The two-argument arg() fills both places in one pass, so a %1 inside the text stays as it is.
// Icon 0x1a2b gives handle=0x1A2B.
QString CToolTipEngine::HelpText(const QString &text, uint32_t icon)
{
    if (!icon)
        return text;
    return QStringLiteral("<table><tr><td><icon handle=0x%1></td><td>%2</td></tr></table>")
        .arg(QString::number(icon, 16).toUpper(), text);
}

// Only the behaviour bit is set, so the look comes from the defaults. The non-zero help mark keeps
// mouse moves from replacing or hiding the tip.
void CToolTipEngine::ShowHelpTooltip(const QPoint &point, const QString &text, uint32_t icon)
{
    ToolRecord record;
    record.text = HelpText(text, icon);
    record.mask = MaskBehaviour;
    record.behaviour = m_defaults.behaviour | NoAutoHide;
    m_lastPos = point;
    SetNewToolTip(0, QRect(), record, false, 1);
}

// Replaces whatever is shown or waiting. The old tip is hidden before the new values are stored,
// because a hide without a fade runs FadeOutStep at once, and that clears the help marks and may
// forget the tool. m_pendingShow is cleared even earlier, or that same step would show the
// superseded tip.
void CToolTipEngine::SetNewToolTip(
    quintptr window, const QRect &bounds, const ToolRecord &record, bool useDelay, int help)
{
    m_pendingShow = false;
    if (m_state == Appearing || m_state == Shown)
        HideTooltip();
    m_toolWindow = window;
    m_toolBounds = bounds;
    m_hasTool = window != 0;
    m_helpPending = help;
    m_pending = record;
    if (m_state == Hidden) {
        if (useDelay && m_initial)
            m_host.SetTimer(TimerShow, m_initial);
        else
            ShowStep();
    } else if (m_state == Disappearing) {
        // The old tip is still fading; FadeOutStep picks this one up when it has finished.
        m_pendingShow = true;
        m_pendingUseDelay = useDelay && m_initial;
    }
}

// Does nothing when Hidden or already Disappearing. A tip that still waits for TimerShow counts as
// Hidden, so a caller that wants to cancel it must kill that timer itself.
void CToolTipEngine::HideTooltip()
{
    if (m_state == Appearing)
        m_host.KillTimer(TimerFadeIn);
    if (m_state == Appearing || m_state == Shown)
        AutoHideStep();
}

// Drops the tip at once, without a fade, whatever the state. The loop relies on the ids from
// TimerShow to TimerFadeOut being consecutive. m_lastPos is kept, so a repeated move at the same
// position does not bring the tip back.
void CToolTipEngine::Pop()
{
    m_state = Hidden;
    m_helpPending = m_helpCurrent = 0;
    m_pendingShow = false;
    for (int id = TimerShow; id <= TimerFadeOut; ++id)
        m_host.KillTimer(id);
    if (m_host.IsWindowVisible()) {
        if (m_current.behaviour & ShowAgain)
            ForgetTool();
        m_host.HideWindow();
    }
}

void CToolTipEngine::ForgetTool()
{
    m_toolWindow = 0;
    m_toolBounds = QRect();
    m_hasTool = false;
}

void CToolTipEngine::OnTimer(int id)
{
    switch (id) {
    case TimerShow:
        ShowStep();
        break;
    case TimerHide:
        AutoHideStep();
        break;
    case TimerFadeIn:
        FadeInStep();
        break;
    case TimerFadeOut:
        FadeOutStep();
        break;
    case TimerAnimation:
        if (m_host.IsWindowVisible() && m_state == Shown && m_renderer.StepAnimation())
            m_host.Repaint();
        break;
    default:
        break;
    }
}

// Turns the pending record into a visible tip. The timer is killed first because host timers fire
// until killed. A help tip takes its point from m_lastPos, so the check for a moved cursor cannot
// reject it.
void CToolTipEngine::ShowStep()
{
    m_host.KillTimer(TimerShow);
    const QPoint point = m_helpPending ? m_lastPos : m_host.CursorPos();
    if (point != m_lastPos) {
        // The cursor moved on without a relayed move: this tip is no longer wanted.
        HideTooltip();
        return;
    }
    if (m_state != Hidden)
        return;
    m_state = Appearing;
    if (!Display(point)) {
        // Nothing to show: an empty text leaves the tip hidden.
        m_state = Hidden;
        // With the help marks cleared, RelayMouseMove works again after a help tip that had
        // nothing to show.
        m_helpPending = m_helpCurrent = 0;
        return;
    }
    // m_fadeIn is the time between two steps, not the length of the fade: 50 ms with a target of 0
    // takes 250 ms. The auto-hide time starts only after the fade.
    if (m_fadeInOn && m_fadeIn) {
        m_host.SetTimer(TimerFadeIn, m_fadeIn);
    } else {
        m_state = Shown;
        StartAutoHide();
    }
}

// A delay of 0 or NoAutoHide leaves the tip up until something else hides it.
void CToolTipEngine::StartAutoHide()
{
    if (m_autoHide && !(m_current.behaviour & NoAutoHide))
        m_host.SetTimer(TimerHide, m_autoHide);
}

// Lands exactly on the record's transparency: with a target of 30 the ticks give 80, 60, 40 and
// then 20, which is raised to 30 and ends the fade.
void CToolTipEngine::FadeInStep()
{
    m_transparency = std::max(0, m_transparency - kFadeStep);
    if (m_transparency <= m_current.transparency) {
        m_transparency = m_current.transparency;
        m_host.KillTimer(TimerFadeIn);
        m_state = Shown;
        StartAutoHide();
    }
    m_host.Repaint();
}

void CToolTipEngine::AutoHideStep()
{
    m_host.KillTimer(TimerShow);
    m_host.KillTimer(TimerFadeIn);
    m_host.KillTimer(TimerHide);
    // A fade already under way goes on from where it is instead of starting again.
    if (m_state == Disappearing)
        return;
    m_state = Disappearing;
    if (m_fadeOutOn && m_fadeOut) {
        m_host.SetTimer(TimerFadeOut, m_fadeOut);
    } else {
        // Starting from 100 makes the step below finish the hide within this call.
        m_transparency = 100;
        FadeOutStep();
    }
}

// From 30 the ticks give 50, 70, 90 and 100, and only at 100 does the window go.
void CToolTipEngine::FadeOutStep()
{
    m_transparency = m_transparency < 100 - kFadeStep ? m_transparency + kFadeStep : 100;
    if (m_transparency != 100) {
        m_host.Repaint();
        return;
    }
    m_host.KillTimer(TimerFadeOut);
    if (m_current.behaviour & ShowAgain)
        ForgetTool();
    m_host.HideWindow();
    m_state = Hidden;
    // The state must already be Hidden here, since ShowStep refuses any other. The help marks are
    // left alone in this branch because m_helpPending already belongs to the waiting tip.
    if (m_pendingShow) {
        m_pendingShow = false;
        if (m_pendingUseDelay)
            m_host.SetTimer(TimerShow, m_initial);
        else
            ShowStep();
    } else {
        m_helpPending = m_helpCurrent = 0;
    }
}

// Decides from the place of the mouse whether the tip stays, follows, goes or is replaced. Help
// tips ignore moves altogether, and a repeated position is dropped so that it neither hides a tip
// nor restarts a delay.
void CToolTipEngine::RelayMouseMove(const QPoint &screenPoint,
                                    bool onTip,
                                    const std::optional<ToolHit> &tool)
{
    if (!m_created || m_helpPending || m_helpCurrent || screenPoint == m_lastPos)
        return;
    m_lastPos = screenPoint;
    const int behaviour = m_current.behaviour;
    // A tip that follows the mouse is left out, as the mouse may be over it while it moves along.
    if (onTip && m_state != Hidden && !(behaviour & FollowMouse)) {
        if (behaviour & KeepOnTip) {
            if (m_autoHide && !(behaviour & NoAutoHide))
                m_host.SetTimer(TimerHide, m_autoHide);
        } else {
            HideTooltip();
        }
        return;
    }
    if (!tool) {
        ForgetTool();
        // HideTooltip ignores a tip that is still waiting, so its timer is killed here.
        m_host.KillTimer(TimerShow);
        HideTooltip();
        return;
    }
    // While the tip is Hidden, a move over a tool counts as a new tool and restarts TimerShow.
    // With the initial delay of 500 ms the tip therefore comes only after the mouse has rested
    // that long.
    const bool same = m_hasTool && tool->window == m_toolWindow && tool->bounds == m_toolBounds
                      && m_state != Hidden;
    if (!same) {
        SetNewToolTip(tool->window, tool->bounds, tool->record, true, 0);
        return;
    }
    if (behaviour & FollowMouse) {
        if (m_autoHide && !(behaviour & NoAutoHide))
            m_host.SetTimer(TimerHide, m_autoHide);
        // Only the window moves. The anchor offset from the last Display is reused, so the side is
        // not chosen again near a screen edge.
        m_windowRect.moveTopLeft(screenPoint - m_placed.anchor);
        m_host.MoveWindow(m_windowRect.topLeft());
    } else if (behaviour & KeepInTool) {
        if (m_autoHide && !(behaviour & NoAutoHide))
            m_host.SetTimer(TimerHide, m_autoHide);
    } else if (!(behaviour & ShowAgain)) {
        HideTooltip();
    } else {
        SetNewToolTip(tool->window, tool->bounds, tool->record, true, 0);
    }
}

void CToolTipEngine::RelayClickOnTip(const QPoint &tipPoint)
{
    if (!m_created)
        return;
    m_renderer.Click(tipPoint);
    Pop();
}

// Granularity goes with the effect bit and the three colours share one. Text, bounds and tool id
// have no bit and stay as given. The clamp comes last, so it covers a record's own transparency as
// well as the default.
void CToolTipEngine::FillDefaults(ToolRecord &r) const
{
    if (!(r.mask & MaskStyles))
        r.styles = m_defaults.styles;
    if (!(r.mask & MaskEffect)) {
        r.effect = m_defaults.effect;
        r.granularity = m_defaults.granularity;
    }
    if (!(r.mask & MaskColours)) {
        r.colourBegin = m_defaults.colourBegin;
        r.colourMiddle = m_defaults.colourMiddle;
        r.colourEnd = m_defaults.colourEnd;
    }
    if (!(r.mask & MaskDirection))
        r.direction = m_defaults.direction;
    if (!(r.mask & MaskBehaviour))
        r.behaviour = m_defaults.behaviour;
    if (!(r.mask & MaskTransparency))
        r.transparency = m_defaults.transparency;
    r.transparency = std::clamp(r.transparency, 0, 100);
}

// Works on a copy, so the notifier's changes do not reach m_pending. m_current is replaced only
// once text and size have proved non-empty; a false return leaves the previous record, region and
// background in place.
bool CToolTipEngine::Display(const QPoint &pointIn)
{
    ToolRecord record = m_pending;
    FillDefaults(record);
    QPoint point = pointIn;
    // The defaults are already filled in, so changing mask bits in the notifier has no effect.
    // Changing the point moves the whole tip.
    if (m_notifier)
        m_notifier(m_toolWindow, point, record);
    if (record.text.isEmpty())
        return false;
    const QSize size = m_renderer.PrepareOutput(record.text);
    if (size.isEmpty())
        return false;
    m_current = record;
    m_helpCurrent = m_helpPending;

    // With margins of 12, a text of 100 by 20 gives a body of 124 by 44 and a text origin of (12,
    // 12).
    const int mx = m_sizes[MarginX], my = m_sizes[MarginY];
    const QRect text(mx, my, size.width(), size.height());
    const QRect body(0, 0, size.width() + 2 * mx, size.height() + 2 * my);
    const int a = m_sizes[AnchorHeight];
    m_placed = CToolTipPlacement::Place(m_host.VirtualScreen(),
                                        point,
                                        body,
                                        text,
                                        m_sizes[AnchorDistance],
                                        a,
                                        record.direction);
    m_region = CToolTipPlacement::BalloonRegion(m_placed,
                                                m_sizes[CornerX],
                                                m_sizes[CornerY],
                                                m_sizes[AnchorWidth],
                                                a,
                                                m_sizes[AnchorDistance]);

    // The background: the body in its effect, the anchor band repeating the body's edge line.
    const QSize window = m_placed.window;
    m_background = QImage(window, QImage::Format_ARGB32_Premultiplied);
    m_background.fill(Qt::transparent);
    {
        QPainter p(&m_background);
        const QRect &b = m_placed.body;
        m_effects.FillEffect(p,
                             record.effect,
                             b,
                             record.colourBegin,
                             record.colourMiddle,
                             record.colourEnd,
                             record.granularity);
        // For a body 44 high with an anchor of 16 below it, rows 44 to 59 copy row 43. The region
        // later cuts this band down to the triangle.
        if (a > 0 && !b.isEmpty()) {
            switch (m_placed.direction & 0x30) {
            case 0x00:
                for (int y = 0; y < b.top(); ++y)
                    p.drawImage(QPoint(b.left(), y),
                                m_background,
                                QRect(b.left(), b.top(), b.width(), 1));
                break;
            case 0x10:
                for (int y = b.bottom() + 1; y < window.height(); ++y)
                    p.drawImage(QPoint(b.left(), y),
                                m_background,
                                QRect(b.left(), b.bottom(), b.width(), 1));
                break;
            case 0x20:
                for (int x = 0; x < b.left(); ++x)
                    p.drawImage(QPoint(x, b.top()),
                                m_background,
                                QRect(b.left(), b.top(), 1, b.height()));
                break;
            default:
                for (int x = b.right() + 1; x < window.width(); ++x)
                    p.drawImage(QPoint(x, b.top()),
                                m_background,
                                QRect(b.right(), b.top(), 1, b.height()));
                break;
            }
        }
    }

    // The condition has to match the one in ShowStep: starting at 100 without a fade timer would
    // leave the tip invisible.
    m_transparency = m_fadeInOn && m_fadeIn ? 100 : record.transparency;

    QRegion shape = m_region;
    QSize outer = window;
    // Window and shape must have room for the shadow too: a tip of 124 by 60 with offsets of 6
    // needs 130 by 66.
    if (m_shadowX || m_shadowY) {
        shape = shape.united(m_region.translated(m_shadowX, m_shadowY));
        outer += QSize(std::abs(m_shadowX), std::abs(m_shadowY));
    }
    // Puts the anchor on the display point: point (200, 300) and anchor (16, 60) start the window
    // at (184, 240).
    m_windowRect = QRect(point - m_placed.anchor, outer);
    m_host.ShowWindow(m_windowRect, shape);
    return true;
}

// Moves from the grey of the darkness towards 255 as transparency grows, so the shadow fades with
// the tip. Darkness 50 gives 127 at transparency 0, 127 + 128 * 40 / 100 = 178 at 40, and 255 at
// 100.
int CToolTipEngine::ShadowGrey(int darkness, int transparency)
{
    const int g = 255 * (100 - std::clamp(darkness, 0, 100)) / 100;
    return g + (255 - g) * std::clamp(transparency, 0, 100) / 100;
}

// Builds the picture anew on each call from what Display left. With opaque set, the current fade
// and the record's transparency are ignored. Before the first successful Display there is no
// background, and the result is an empty image.
QImage CToolTipEngine::RenderTip(bool opaque)
{
    const int t = opaque ? 0 : std::clamp(m_transparency, 0, 100);
    QImage out(m_windowRect.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (m_background.isNull() || out.isNull())
        return out;

    // The tip itself: background, text, frame.
    QImage tip = m_background.copy();
    {
        // Text and frame go on a copy, because they are drawn again on each call and would pile up
        // in m_background.
        QPainter p(&tip);
        m_renderer.DrawPreparedOutput(p, m_placed.text);
        if (m_border && m_borderWidth > 0 && m_borderHeight > 0) {
            // Shifting the region by the border size in four directions and keeping the overlap
            // leaves its inside. Subtracting that gives a band along the outline, round corners
            // and anchor included.
            const QRegion inner = m_region.intersected(m_region.translated(m_borderWidth, 0))
                                      .intersected(m_region.translated(-m_borderWidth, 0))
                                      .intersected(m_region.translated(0, m_borderHeight))
                                      .intersected(m_region.translated(0, -m_borderHeight));
            p.setClipRegion(m_region.subtracted(inner));
            p.fillRect(tip.rect(), CDrawEffects::ToQColor(*m_border));
        }
    }

    QPainter p(&out);
    // The screen under the window cannot be read back here: the shadow darkens through its
    // alpha and the window system mixes it with what lies below.
    if (m_shadowX || m_shadowY) {
        const int grey = ShadowGrey(m_shadowDarkness, t);
        const int w = out.width(), h = out.height();
        std::vector<uint8_t> mask(size_t(w) * size_t(h), 255);
        for (const QRect &r : m_region.translated(m_shadowX, m_shadowY)) {
            // The cut keeps the raw index into the mask in range; a rectangle wholly outside the
            // picture gives an empty loop.
            const QRect c = r.intersected(out.rect());
            for (int y = c.top(); y <= c.bottom(); ++y)
                std::fill_n(mask.begin() + ptrdiff_t(size_t(y) * size_t(w) + size_t(c.left())),
                            c.width(),
                            uint8_t(grey));
        }
        std::vector<double> factors;
        if (m_shadowGradient) {
            factors = CDrawEffects::BlurFactors(mask, w, h, m_shadowBlurX, m_shadowBlurY);
        } else {
            factors.resize(mask.size());
            std::transform(mask.begin(), mask.end(), factors.begin(), [](uint8_t v) {
                return v / 255.0;
            });
        }
        QImage shadow(out.size(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < h; ++y) {
            auto *row = reinterpret_cast<QRgb *>(shadow.scanLine(y));
            for (int x = 0; x < w; ++x) {
                // The factor is the share of light let through, so its complement becomes the
                // alpha of black: grey 127 without blur gives an alpha of 128. Black is a valid
                // premultiplied pixel at any alpha.
                const int alpha
                    = std::clamp(int(255.0 * (1.0 - factors[size_t(y) * size_t(w) + size_t(x)])
                                     + 0.5),
                                 0,
                                 255);
                row[x] = qRgba(0, 0, 0, alpha);
            }
        }
        p.drawImage(0, 0, shadow);
    }
    // The background covers the full body rectangle and the anchor band, so this clip gives the
    // tip its round corners and triangle.
    p.setClipRegion(m_region);
    // Source mode replaces the shadow under the tip instead of laying the tip over it. A
    // transparency of 40 draws at opacity 0.6.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setOpacity((100 - t) / 100.0);
    p.drawImage(0, 0, tip);
    return out;
}

// Negative times become 0. Only the animation delay acts on its timer at once; the others are read
// the next time their timer is started.
void CToolTipEngine::SetDelayTime(int kind, int ms)
{
    ms = std::max(0, ms);
    switch (kind) {
    case DelayAutoHide:
        m_autoHide = ms;
        break;
    case DelayInitial:
        m_initial = ms;
        break;
    case DelayFadeIn:
        m_fadeIn = ms;
        break;
    case DelayFadeOut:
        m_fadeOut = ms;
        break;
    case DelayAnimation:
        m_animation = ms;
        if (ms)
            m_host.SetTimer(TimerAnimation, ms);
        else
            m_host.KillTimer(TimerAnimation);
        break;
    default:
        break;
    }
}

int CToolTipEngine::GetDelayTime(int kind) const
{
    switch (kind) {
    case DelayAutoHide:
        return m_autoHide;
    case DelayInitial:
        return m_initial;
    case DelayFadeIn:
        return m_fadeIn;
    case DelayFadeOut:
        return m_fadeOut;
    case DelayAnimation:
        return m_animation;
    default:
        return 0;
    }
}

// An index out of range is ignored. A new size is first used by the next Display.
void CToolTipEngine::SetSize(int index, int value)
{
    if (index >= 0 && index < SizeCount)
        m_sizes[size_t(index)] = value;
}

int CToolTipEngine::GetSize(int index) const
{
    return index >= 0 && index < SizeCount ? m_sizes[size_t(index)] : 0;
}

void CToolTipEngine::SetDefaultSizes(bool balloon)
{
    const int *sizes = balloon ? kBalloonSizes : kPlainSizes;
    std::copy(sizes, sizes + SizeCount, m_sizes.begin());
}

void CToolTipEngine::SetColorBk(COLORREF begin, COLORREF middle, COLORREF end)
{
    m_defaults.colourBegin = begin;
    m_defaults.colourMiddle = middle;
    m_defaults.colourEnd = end;
}

void CToolTipEngine::SetEffectBk(int effect, int granularity)
{
    m_defaults.effect = effect;
    m_defaults.granularity = granularity;
}

// Without a brush, or with a zero width or height, the frame is switched off and the stored sizes
// stay as they were.
void CToolTipEngine::SetBorder(std::optional<COLORREF> brush, int width, int height)
{
    if (brush && width && height) {
        m_border = brush;
        m_borderWidth = width;
        m_borderHeight = height;
    } else {
        m_border.reset();
    }
}

// Two zero offsets switch the shadow off. The window's room for the shadow is set in Display, so
// new offsets fit the window from the next tip on.
void CToolTipEngine::SetTooltipShadow(
    int offsetX, int offsetY, int darkness, bool gradient, int blurX, int blurY)
{
    m_shadowX = offsetX;
    m_shadowY = offsetY;
    m_shadowDarkness = std::min(darkness, 100);
    m_shadowGradient = gradient;
    m_shadowBlurX = blurX;
    m_shadowBlurY = blurY;
}

// Each new position starts a fresh tip with the initial delay, so the table appears once the mouse
// rests. The mask is 0, so everything but the text comes from the defaults.
void CToolTipEngine::RelayInspectorMove(const QPoint &screenPoint,
                                        quintptr tipWindow,
                                        const QString &text)
{
    if (!m_created || !m_inspector || m_helpPending || m_helpCurrent || screenPoint == m_lastPos)
        return;
    m_lastPos = screenPoint;
    ToolRecord record;
    record.text = text;
    SetNewToolTip(tipWindow, QRect(), record, true, 0);
}

QString CToolTipEngine::InspectorText(const InspectedWindow &window,
                                      const std::optional<InspectedWindow> &owner,
                                      const QPoint &cursor)
{
    const auto row = [](const char *label, const QString &value) {
        return QStringLiteral("<tr><td width=70 bgcolor=buttonface>%1</td>"
                              "<td width=130 bgcolor=window>%2</td></tr>")
            .arg(QLatin1String(label), InspectorValue(value));
    };
    // Pads to eight digits: 0x1a becomes 0x0000001A.
    const auto hex = [](quint32 value) {
        return QStringLiteral("0x") + QString::number(value, 16).rightJustified(8, u'0').toUpper();
    };
    const auto rows = [&](const InspectedWindow &w) {
        const QRect &r = w.rect;
        // The far corner is left plus width, since QRect::right() would be one less: a rectangle
        // at (10, 20) of 100 by 50 reads (10, 20)-(110, 70).
        QString out = row("Class name", w.className) + row("Title", w.title)
                      + row("Handle", hex(w.handle)) + row("Control ID", w.controlId)
                      + row("Styles", hex(w.styles))
                      + row("RECT",
                            QStringLiteral("(%1, %2)-(%3, %4)")
                                .arg(r.left())
                                .arg(r.top())
                                .arg(r.left() + r.width())
                                .arg(r.top() + r.height()))
                      + row("Width", QString::number(r.width()))
                      + row("Height", QString::number(r.height()));
        if (w.hasTooltip)
            out += row("Has Tooltip", QStringLiteral("Yes"));
        return out;
    };
    QString text
        = QStringLiteral("<table><tr><td><font color=darkblue>Window</font><table border=1>");
    text += rows(window) + QStringLiteral("</table></td>");
    text += QStringLiteral("<td><font color=darkblue>Window Owner</font><table border=1>");
    text += owner ? rows(*owner) : row("Window Owner", QStringLiteral("N/A"));
    text += QStringLiteral("</table>");
    text += QStringLiteral("<br><font color=darkblue>Mouse Cursor</font><table border=1>");
    text += row("Position", QStringLiteral("(%1, %2)").arg(cursor.x()).arg(cursor.y()));
    text += QStringLiteral("</table></td></tr></table>");
    return text;
}

// Without "<" a window's title cannot open a tag in the table's markup. The swap keeps the length,
// and exactly 25 characters stay whole: (1920, 1080)-(3840, 2160) just fits, while 26 are cut to
// 21 plus four.
QString CToolTipEngine::InspectorValue(QString value)
{
    value.replace(u'<', u'?');
    if (value.size() > 25)
        value = value.left(21) + QStringLiteral(" ...");
    return value;
}
