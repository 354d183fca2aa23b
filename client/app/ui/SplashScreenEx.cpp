/*
 * Shows a picture window whose outline can be cut by a key colour and which fades by animating its
 * opacity. SetBitmap gives the window its size, so it has to come before Show, which centres by
 * that size. Show also arms the time-out; the time-out, a key and a click all lead to Hide, which
 * closes the window at once or after the fade-out.
 */
#include "SplashScreenEx.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

CSplashScreenEx::CSplashScreenEx(const QString &title, int style, int timeoutMs, QWidget *owner)
    : QWidget(owner,
              Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
    , m_style(style)
    , m_timeoutMs(timeoutMs)
{
    setWindowTitle(title);
    // Closing deletes the object, so it has to live on the heap, and its pointer must not be used
    // once Hide has been called.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QApplication::font());
    // Without a compositor (the offscreen and minimal platforms) opacity cannot change.
    const QString platform = QGuiApplication::platformName();
    m_bAnimationAvailable = platform != u"offscreen" && platform != u"minimal";
}

QRegion CSplashScreenEx::KeyMask(const QImage &picture, const QColor &key)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    // The top byte is masked off on both sides, so the comparison rests on red, green and blue
    // alone.
    const QRgb keyRgb = key.rgb() & 0xFFFFFF;
    QRegion shape;
    bool keyed = false;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        int start = -1;
        // The loop goes one column past the edge, where kept is false, so that a run reaching the
        // right border is added too. In a row of 5 pixels with the key at x = 2, the runs are x 0
        // to 1 and x 3 to 4.
        for (int x = 0; x <= image.width(); ++x) {
            const bool kept = x < image.width() && (line[x] & 0xFFFFFF) != keyRgb;
            if (x < image.width() && !kept)
                keyed = true;
            if (kept && start < 0)
                start = x;
            if (!kept && start >= 0) {
                shape += QRect(start, y, x - start, 1);
                start = -1;
            }
        }
    }
    return keyed ? shape : QRegion();
}

void CSplashScreenEx::SetBitmap(const QPixmap &picture, int keyRed, int keyGreen, int keyBlue)
{
    m_picture = picture;
    resize(picture.size());
    // One component equal to kNoKey is enough to switch the key off.
    if (keyRed == kNoKey || keyGreen == kNoKey || keyBlue == kNoKey) {
        clearMask();
        return;
    }
    const QRegion shape = KeyMask(picture.toImage(), QColor(keyRed, keyGreen, keyBlue));
    // The region is empty when no pixel has the key and also when all have it; both cases leave
    // the full rectangle.
    if (shape.isEmpty())
        clearMask();
    else
        setMask(shape);
}

void CSplashScreenEx::SetTextFont(const QString &face, int tenthsOfPoint, int style)
{
    // An empty face or a size of 0 keeps the application font's value; a size of 105 gives 10.5
    // points.
    QFont font = QApplication::font();
    if (!face.isEmpty())
        font.setFamily(face);
    if (tenthsOfPoint > 0)
        font.setPointSizeF(tenthsOfPoint / 10.0);
    font.setBold((style & 1) != 0);
    font.setItalic((style & 2) != 0);
    font.setUnderline((style & 4) != 0);
    setFont(font);
    update();
}

void CSplashScreenEx::SetText(const QString &text)
{
    m_text = text;
    update();
}

void CSplashScreenEx::Show()
{
    QRect area;
    // CenterOwner without an owner falls back to the screen. With neither centring bit the area
    // stays invalid and the window is not moved. A picture 400 wide on a screen 1920 wide at x = 0
    // lands at x = 760.
    if ((m_style & CenterOwner) && parentWidget())
        area = parentWidget()->frameGeometry();
    else if (m_style & (CenterScreen | CenterOwner))
        area = screen() ? screen()->geometry() : QRect();
    if (area.isValid())
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    if ((m_style & FadeIn) && m_bAnimationAvailable) {
        // Set before show(), or the window would appear at full opacity before the fade starts.
        setWindowOpacity(0.0);
        show();
        auto *fade = new QPropertyAnimation(this, "windowOpacity", this);
        fade->setDuration(500);
        fade->setEndValue(1.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        show();
    }
    if (m_timeoutMs > 0)
        QTimer::singleShot(m_timeoutMs, this, &CSplashScreenEx::Hide);
}

void CSplashScreenEx::Hide()
{
    // A second call, such as the time-out during a fade-out after a click, must not start another
    // fade.
    if (m_hiding)
        return;
    m_hiding = true;
    if ((m_style & FadeOut) && m_bAnimationAvailable && isVisible()) {
        auto *fade = new QPropertyAnimation(this, "windowOpacity", this);
        fade->setDuration(200);
        fade->setEndValue(0.0);
        connect(fade, &QAbstractAnimation::finished, this, &QWidget::close);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        close();
    }
}

void CSplashScreenEx::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
    if (!m_text.isEmpty()) {
        painter.setPen(m_textColor);
        painter.drawText(m_textRect, int(m_alignment) | Qt::TextSingleLine, m_text);
    }
}

void CSplashScreenEx::keyPressEvent(QKeyEvent *event)
{
    if (m_style & HideOnInput)
        Hide();
    else
        QWidget::keyPressEvent(event);
}

void CSplashScreenEx::mousePressEvent(QMouseEvent *event)
{
    if (m_style & HideOnInput)
        Hide();
    else
        QWidget::mousePressEvent(event);
}
