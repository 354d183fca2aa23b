#pragma once

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QWidget>

class QTimer;

// A borderless picture window with one line of text, shown while the client starts. The
// picture's key colour is cut out of the window's shape.
//
// Style bits: 1 fade in (500 ms), 2 fade out (200 ms), 4 shadow (the compositor's), 8 centre on
// the screen, 16 centre on the owner, 32 hide on a key or a click. A time-out of 0 keeps it up
// until Hide; Hide destroys the window.
class CSplashScreenEx : public QWidget
{
public:
    enum Style {
        FadeIn = 1,
        FadeOut = 2,
        Shadow = 4,
        CenterScreen = 8,
        CenterOwner = 16,
        HideOnInput = 32
    };
    // A colour whose components are all 65535 stands for "no key colour".
    static constexpr int kNoKey = 65535;

    CSplashScreenEx(const QString &title, int style, int timeoutMs = 2000, QWidget *owner = nullptr);

    void SetBitmap(const QPixmap &picture, int keyRed, int keyGreen, int keyBlue);
    void SetTextRect(const QRect &rect) { m_textRect = rect; }
    void SetTextColor(const QColor &color) { m_textColor = color; }
    void SetTextFormat(Qt::Alignment alignment) { m_alignment = alignment; }
    // The text's font: a face (empty: the default one), a size in tenths of a point and the
    // style bits 1 bold, 2 italic, 4 underline.
    void SetTextFont(const QString &face, int tenthsOfPoint, int style);
    void SetText(const QString &text);

    void Show();
    void Hide();
    // Tests switch the fades off as if no compositor could animate.
    bool m_bAnimationAvailable = true;

    // The shape of a picture with its key colour left out; empty when no pixel has the key.
    static QRegion KeyMask(const QImage &picture, const QColor &key);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int m_style;
    int m_timeoutMs;
    QPixmap m_picture;
    QRect m_textRect;
    QColor m_textColor = Qt::black;
    Qt::Alignment m_alignment = Qt::AlignCenter;
    QString m_text;
    bool m_hiding = false;
};
