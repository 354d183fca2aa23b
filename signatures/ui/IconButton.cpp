/*
 * Draws and handles a button with an icon and optional text that can act as a push button, a check
 * box, a menu opener or a link. Mouse and focus events set the hover flag through setHover, and
 * pressed() merges the mouse, menu and check states. paintEvent reads both to choose the frame,
 * the icon and the offset, using the theme when it can and drawPlainBorder otherwise. Clicks reach
 * onClicked through the base class signal, where a check box comes before a menu and a menu before
 * a link.
 */
#include "IconButton.h"

#include "OwnerDrawPopup.h"
#include "ThemeHelper.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QUrl>
#include <QWindow>

namespace {

constexpr int kMaxUrl = 260;

} // namespace

CIconButton::CIconButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    // The clicked signal also comes from the keyboard, so both ways lead to the same handler.
    connect(this, &QAbstractButton::clicked, this, [this] { onClicked(); });
}

void CIconButton::SetThemeHelper(CThemeHelper *helper)
{
    m_theme = helper;
    // Without a theme the plain border is the frame.
    m_bDrawBorder = !m_theme || !m_theme->IsAppThemed();
    update();
}

// The second icon is the idle look, and the main one appears on hover or press. The argument own
// is used only with OwnSecondIcon; with no second icon CurrentIcon falls back to the main one.
void CIconButton::SetIcon(const QImage &icon, SecondIcon second, const QImage &own)
{
    m_icon = icon;
    switch (second) {
    case GreySecondIcon:
        m_second = GreyCopy(icon);
        break;
    case DarkerSecondIcon:
        m_second = DarkerCopy(icon);
        break;
    case OwnSecondIcon:
        m_second = own;
        break;
    default:
        m_second = QImage();
        break;
    }
    updateGeometry();
    update();
}

void CIconButton::SetFlat(bool flat, bool repaint)
{
    m_bIsFlat = flat;
    // Only flat buttons follow the pointer, so a hover left over from the flat look would never be
    // set again. Clearing it can repaint even when repaint is false.
    if (!flat)
        setHover(false);
    if (repaint)
        update();
}

void CIconButton::SetCheckBox(bool on)
{
    m_bCheckBox = on;
    // Once checkable, the base class toggles the check itself before it emits clicked.
    setCheckable(on);
}

void CIconButton::SetDefault(bool isDefault)
{
    m_bIsDefault = isDefault;
    update();
}

// The text is escaped so that characters such as < appear as typed; an empty text removes the tip.
void CIconButton::SetTooltipText(const QString &text)
{
    // Wrapped at 400 pixels, as rich text.
    setToolTip(
        text.isEmpty()
            ? QString()
            : QStringLiteral("<div style='max-width:400px'>%1</div>").arg(text.toHtmlEscaped()));
}

// beforeOpen runs on each click just before the menu is shown, and onCommand gets the chosen
// command later, from the event loop.
void CIconButton::SetMenu(COwnerDrawPopup *menu,
                          std::function<void(UINT)> onCommand,
                          std::function<void()> beforeOpen)
{
    m_menu = menu;
    m_onCommand = std::move(onCommand);
    m_beforeOpen = std::move(beforeOpen);
}

bool CIconButton::SetURL(const QString &url)
{
    // A URL that is too long is refused and the earlier one stays in force.
    if (url.size() > kMaxUrl)
        return false;
    m_url = url;
    return true;
}

const QImage &CIconButton::CurrentIcon() const
{
    // A check box ignores hovering: its second icon means unchecked and the main one checked or
    // held down.
    const bool idle = m_bCheckBox ? !pressed() : !pressed() && !m_bMouseOnButton;
    return idle && !m_second.isNull() ? m_second : m_icon;
}

QImage CIconButton::GreyCopy(const QImage &icon)
{
    // This format gives 32-bit pixels that can be read as QRgb, with colours not multiplied by
    // alpha. A null icon has no rows and comes back null.
    QImage grey = icon.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const QRgb c = line[x];
            // Black stays black whatever its alpha, so the computation is skipped.
            if ((c & 0xFFFFFF) == 0)
                continue;
            // Weighted brightness: pure red, 255, gives 0.299 * 255 = 76 after truncation.
            const int level = int(0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c));
            line[x] = qRgba(level, level, level, qAlpha(c));
        }
    }
    return grey;
}

QImage CIconButton::DarkerCopy(const QImage &icon)
{
    QImage dark = icon.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < dark.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(dark.scanLine(y));
        for (int x = 0; x < dark.width(); ++x) {
            const QRgb c = line[x];
            // Each colour falls to three quarters, 200 to 150 for example, and the alpha is kept.
            line[x] = qRgba(qRed(c) * 3 / 4, qGreen(c) * 3 / 4, qBlue(c) * 3 / 4, qAlpha(c));
        }
    }
    return dark;
}

QSize CIconButton::sizeHint() const
{
    // Without an icon a 16 by 16 one is assumed. Such a button is 28 wide without text, and with a
    // text of 40 pixels 28 + 46 = 74.
    const QSize icon = m_icon.isNull() ? QSize(16, 16) : m_icon.size();
    int w = icon.width() + 12;
    if (!text().isEmpty())
        w += fontMetrics().horizontalAdvance(text()) + 6;
    return QSize(w, std::max(icon.height(), fontMetrics().height()) + 10);
}

bool CIconButton::pressed() const
{
    // m_bMenuOpen keeps the button drawn as pressed while its menu is shown, although the mouse
    // button is already up.
    return isDown() || m_bMenuOpen || (m_bCheckBox && isChecked());
}

void CIconButton::setHover(bool hover)
{
    if (m_bMouseOnButton == hover)
        return;
    m_bMouseOnButton = hover;
    update();
}

void CIconButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    // Only flat buttons track the pointer; a press that began elsewhere does not hover.
    if (!m_bIsFlat || (QGuiApplication::mouseButtons() & Qt::LeftButton))
        return;
    // In an inactive window the button does not react to the pointer unless m_bAlwaysTrack is set.
    if (!m_bAlwaysTrack && !window()->isActiveWindow())
        return;
    setHover(true);
}

void CIconButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    setHover(false);
}

void CIconButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    setHover(false);
}

void CIconButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // No leave event need come when the window loses activation, so the hover is dropped here.
    if (event->type() == QEvent::ActivationChange && !window()->isActiveWindow())
        setHover(false);
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        // A disabled button gives the focus on to the next control.
        if (hasFocus())
            focusNextChild();
        setHover(false);
    }
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
}

void CIconButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click is a second press.
    mousePressEvent(event);
}

void CIconButton::onClicked()
{
    setFocus(Qt::MouseFocusReason);
    // The base class has already toggled the check; a menu or URL on a check box is not used.
    if (m_bCheckBox)
        return;
    if (m_menu) {
        m_bMenuOpen = true;
        // repaint draws at once, so that the pressed look is visible before the menu starts its
        // own event loop.
        repaint();
        if (m_beforeOpen)
            m_beforeOpen();
        // The button can be deleted while the menu's event loop runs; no member may be touched
        // after exec until this pointer has been tested.
        const QPointer<CIconButton> alive(this);
        // The menu pointer is tested again because beforeOpen has run since the first test. The
        // menu opens one pixel below the lower left corner.
        QAction *chosen = m_menu ? m_menu->exec(mapToGlobal(rect().bottomLeft() + QPoint(0, 1)))
                                 : nullptr;
        if (!alive)
            return;
        m_bMenuOpen = false;
        update();
        const UINT command = COwnerDrawPopup::Command(chosen);
        // Queued, so the command runs after this click has been dealt with. With the button as
        // context object, the call is dropped if the button is deleted first.
        if (command && m_onCommand)
            QMetaObject::invokeMethod(
                this, [this, command] { m_onCommand(command); }, Qt::QueuedConnection);
        return;
    }
    // fromUserInput also accepts an address typed without a scheme.
    if (!m_url.isEmpty())
        QDesktopServices::openUrl(QUrl::fromUserInput(m_url));
}

void CIconButton::drawPlainBorder(QPainter &p, QRect &r, bool isPressed) const
{
    const QPalette &pal = palette();
    // A pressed button that is not flat gets a single dark outline and is finished here, so the
    // pressed case further down is flat only. The outline is one pixel smaller because drawRect
    // with a thin pen covers one pixel more than the size.
    if (isPressed && !m_bIsFlat) {
        p.setPen(pal.color(QPalette::Dark));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        return;
    }
    if (m_bIsFlat && !m_bDrawBorder)
        return;
    QColor topLeft, bottomRight, innerTopLeft, innerBottomRight;
    if (isPressed) { // flat, sunken
        topLeft = pal.color(QPalette::Dark);
        bottomRight = pal.color(QPalette::Light);
    } else if (!m_bIsFlat) { // the classic raised edge
        topLeft = pal.color(QPalette::Light);
        innerTopLeft = pal.color(QPalette::Midlight);
        bottomRight = pal.color(QPalette::Shadow);
        innerBottomRight = pal.color(QPalette::Dark);
    } else if (m_bMouseOnButton) { // flat and hovered: raised
        topLeft = pal.color(QPalette::Light);
        bottomRight = pal.color(QPalette::Dark);
    } else {
        return;
    }
    // The lower and right edges are drawn last, so their colour takes the two corners shared with
    // the upper and left edges.
    auto frame = [&p](const QRect &rc, const QColor &tl, const QColor &br) {
        p.setPen(tl);
        p.drawLine(rc.topLeft(), rc.topRight());
        p.drawLine(rc.topLeft(), rc.bottomLeft());
        p.setPen(br);
        p.drawLine(rc.bottomLeft(), rc.bottomRight());
        p.drawLine(rc.topRight(), rc.bottomRight());
    };
    frame(r, topLeft, bottomRight);
    // Only the classic raised edge sets the inner colours; in the other cases they are invalid and
    // there is no second frame.
    if (innerTopLeft.isValid())
        frame(r.adjusted(1, 1, -1, -1), innerTopLeft, innerBottomRight);
}

void CIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QRect r = rect();
    // Read once, so that the frame and the content show the same state.
    const bool isPressed = pressed();
    const QPalette &pal = palette();

    // Stays false without a theme or when the theme fails to draw, and then the plain frame is
    // used.
    bool themed = false;
    if (m_theme && m_theme->IsAppThemed()) {
        const bool toolbar = m_bIsFlat;
        CThemeHelper::HTHEME theme = m_theme->OpenThemeData(this,
                                                            toolbar ? QStringLiteral("TOOLBAR")
                                                                    : QStringLiteral("BUTTON"));
        const int state = CThemeHelper::ButtonState(!isEnabled(),
                                                    isPressed,
                                                    m_bMouseOnButton,
                                                    m_bIsDefault,
                                                    toolbar,
                                                    m_bDrawBorder);
        themed = m_theme->DrawThemeBackground(theme.get(),
                                              this,
                                              p,
                                              CThemeHelper::BP_PUSHBUTTON,
                                              state,
                                              r);
        m_theme->CloseThemeData(std::move(theme));
    }
    if (!themed) {
        if (!m_bIsFlat && (hasFocus() || m_bIsDefault)) {
            p.setPen(Qt::black);
            p.drawRect(r.adjusted(0, 0, -1, -1));
            // Makes room for the black outline, so that the plain border lies inside it. Icon and
            // text are placed from rect() and do not move with it.
            r.adjust(1, 1, -1, -1);
        }
        p.fillRect(r, pal.color(QPalette::Button));
        drawPlainBorder(p, r, isPressed);
    }

    // Icon and text, moved one pixel right and down while pressed.
    QRect content = rect().adjusted(3, 3, -3, -3);
    if (isPressed)
        content.translate(1, 1);
    const QImage &icon = CurrentIcon();
    QRect textRect = content;
    if (!icon.isNull()) {
        QPixmap pixmap = QPixmap::fromImage(icon);
        if (!isEnabled()) {
            QStyleOption option;
            option.initFrom(this);
            pixmap = style()->generatedIconPixmap(QIcon::Disabled, pixmap, &option);
        }
        // In a button 40 wide the content spans 3 to 36 with its centre at 19, so a 16 pixel icon
        // starts at 19 - 8 + 1 = 12 and leaves 12 pixels on either side. With text the icon goes
        // to the left instead.
        const int x = text().isEmpty() ? content.center().x() - icon.width() / 2 + 1
                                       : content.left() + 2;
        const int y = content.center().y() - icon.height() / 2 + 1;
        p.drawPixmap(x, y, pixmap);
        // The text is centred in what remains to the right of the icon, not in the whole button.
        textRect.setLeft(x + icon.width() + 4);
    }
    if (!text().isEmpty()) {
        // Disabled text is drawn twice, a light copy one pixel lower and to the right under a dark
        // one, which looks engraved.
        if (!isEnabled()) {
            p.setPen(pal.color(QPalette::Light));
            p.drawText(textRect.translated(1, 1), Qt::AlignCenter, text());
            p.setPen(pal.color(QPalette::Dark));
        } else {
            p.setPen(pal.color(QPalette::ButtonText));
        }
        p.drawText(textRect, Qt::AlignCenter, text());
    }
    if (hasFocus() && !m_bIsFlat) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // Taken from rect() and not from content, so the focus frame stays still while the button
        // is pressed.
        focus.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}
