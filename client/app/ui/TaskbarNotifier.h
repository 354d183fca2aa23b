#pragma once

#include "client/app/notify/NotifierController.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

// The new-fax toast: a frameless window that stays on top without taking the focus and
// follows CNotifierController's animation. The skin is "res/message.png" of the install folder;
// without it a plain panel of the same size is drawn.
class CTaskbarNotifier : public QWidget
{
public:
    static constexpr QSize kDefaultSize{180, 117};

    CTaskbarNotifier(INotifyOptions &options,
                     ISoundPlayer &sound,
                     INotifierHost &host,
                     QWidget *parent = nullptr);

    // colorKey: the skin's transparent colour as 0x00RRGGBB; -1 keeps the whole rectangle.
    bool SetSkin(const QString &path, int colorKey = -1);
    // height: tenths of a point; style: 1 bold, 2 italic, 4 underline.
    void SetTextFont(const QString &face, int height, int normalStyle, int hoverStyle);
    void SetTextColor(const QColor &normal, const QColor &hover);
    void SetTextRect(const QRect &rect);

    // Shows a toast on the screen of the owner window (the primary screen without one).
    void Show(const QString &text,
              int mode,
              int showMs = 500,
              int stayMs = 10000,
              int hideMs = 500,
              int step = 1);
    void Hide();

    CNotifierController &Controller() { return m_controller; }
    bool IsHovered() const { return m_bHover; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void OnTimer();
    void Place();

    CNotifierController m_controller;
    QPixmap m_skin;
    QFont m_normalFont;
    QFont m_hoverFont;
    QColor m_normalColor{133, 146, 181};
    QColor m_hoverColor{10, 36, 106};
    QRect m_textRect;
    QTimer m_timer;
    bool m_bHover = false;
};
