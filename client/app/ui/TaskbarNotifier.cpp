/*
 * Draws the toast and drives the controller's animation with a timer. Show gets the first delay
 * from the controller, places the window and starts the timer; OnTimer then ticks the animation,
 * places the window again and restarts the timer with the returned delay until the state is
 * Hidden. Hide and a left click break this loop by stopping the timer. The skin decides the size
 * that Show passes on, so it has to be set first.
 */
#include "TaskbarNotifier.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

CTaskbarNotifier::CTaskbarNotifier(INotifyOptions &options,
                                   ISoundPlayer &sound,
                                   INotifierHost &host,
                                   QWidget *parent)
    : QWidget(parent,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                  | Qt::WindowDoesNotAcceptFocus)
    , m_controller(options, sound, host)
{
    setObjectName(QStringLiteral("TaskbarNotifier"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setCursor(Qt::PointingHandCursor);
    // Single shot, because Tick returns a new delay for each step and OnTimer starts the timer
    // again with it.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
    // For the default 180 x 117 panel this is 160 x 72 at (10, 30), which leaves 10 on the left
    // and right and 15 below.
    m_textRect = QRect(10, 30, kDefaultSize.width() - 20, kDefaultSize.height() - 45);
}

bool CTaskbarNotifier::SetSkin(const QString &path, int colorKey)
{
    QPixmap skin(path);
    // A picture that does not load leaves the previous skin, mask and text rectangle in place.
    if (skin.isNull())
        return false;
    m_skin = skin;
    if (colorKey >= 0 && colorKey <= 0xFFFFFF) {
        // The key 0xFF00FF splits into red 255, green 0 and blue 255. The image is converted to
        // RGB32 because its pixels then have alpha 255, as qRgb gives the key, and the match
        // depends on colour alone.
        const QRgb key = qRgb((colorKey >> 16) & 0xFF, (colorKey >> 8) & 0xFF, colorKey & 0xFF);
        const QImage image = m_skin.toImage().convertToFormat(QImage::Format_RGB32);
        setMask(QBitmap::fromImage(image.createMaskFromColor(key, Qt::MaskOutColor)));
    } else {
        clearMask();
    }
    // Replaces a rectangle set earlier, so SetTextRect has to be called after SetSkin to have an
    // effect.
    m_textRect = QRect(10, 30, m_skin.width() - 20, m_skin.height() - 45);
    return true;
}

void CTaskbarNotifier::SetTextFont(const QString &face, int height, int normalStyle, int hoverStyle)
{
    auto make = [&](int style) {
        QFont f(face);
        f.setPointSizeF(height / 10.0);
        f.setBold(style & 1);
        f.setItalic(style & 2);
        f.setUnderline(style & 4);
        return f;
    };
    m_normalFont = make(normalStyle);
    m_hoverFont = make(hoverStyle);
    update();
}

void CTaskbarNotifier::SetTextColor(const QColor &normal, const QColor &hover)
{
    m_normalColor = normal;
    m_hoverColor = hover;
    update();
}

void CTaskbarNotifier::SetTextRect(const QRect &rect)
{
    m_textRect = rect;
    update();
}

void CTaskbarNotifier::Show(
    const QString &text, int mode, int showMs, int stayMs, int hideMs, int step)
{
    QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize size = m_skin.isNull() ? kDefaultSize : m_skin.size();
    const int first = m_controller.Show(text,
                                        mode,
                                        screen->geometry(),
                                        screen->availableGeometry(),
                                        size,
                                        showMs,
                                        stayMs,
                                        hideMs,
                                        step);
    Place();
    // Starting a running timer restarts it, so a toast shown over another one leaves no old tick
    // pending.
    m_timer.start(first);
    update();
}

void CTaskbarNotifier::Hide()
{
    m_timer.stop();
    m_controller.Hide();
    hide();
}

void CTaskbarNotifier::Place()
{
    const QRect r = m_controller.Animation().Current();
    // An empty rectangle just hides the window; the animation goes on, and a later tick with a
    // visible area shows it again.
    if (r.isEmpty()) {
        hide();
        return;
    }
    setGeometry(r);
    if (!isVisible()) {
        show();
        raise();
    }
}

void CTaskbarNotifier::OnTimer()
{
    const int next = m_controller.Animation().Tick();
    // Checked before Place and without restarting the timer, which ends the loop.
    if (m_controller.Animation().state() == CNotifierAnimation::Hidden) {
        Hide();
        return;
    }
    Place();
    m_timer.start(next);
}

void CTaskbarNotifier::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_skin.isNull()) {
        p.fillRect(rect(), QColor(236, 241, 250));
        p.setPen(QColor(10, 36, 106));
        // A one-pixel pen draws the right and bottom edges just outside the given rectangle, so it
        // is shrunk by 1 to keep them in the window.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    } else {
        p.drawPixmap(0, 0, m_skin);
    }
    p.setFont(m_bHover ? m_hoverFont : m_normalFont);
    p.setPen(m_bHover ? m_hoverColor : m_normalColor);
    QString text = m_controller.Text();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    p.drawText(m_textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
}

void CTaskbarNotifier::enterEvent(QEnterEvent *)
{
    m_bHover = true;
    update();
}

void CTaskbarNotifier::leaveEvent(QEvent *)
{
    m_bHover = false;
    update();
}

void CTaskbarNotifier::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Timer and window are dealt with before Click, so a new toast that the click may lead to is
    // not stopped or hidden here afterwards.
    m_timer.stop();
    hide();
    m_controller.Click();
}
