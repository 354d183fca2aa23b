#pragma once

#include "platform/base/WinTypes.h"
#include "signatures/VessikExport.h"

#include <QAbstractButton>
#include <QImage>
#include <QPointer>

#include <functional>

class COwnerDrawPopup;
class CThemeHelper;

// A push button drawn by the library: an icon (and optional text), hover tracking for flat
// buttons, a check-box mode, an optional menu or link opened on click, and a themed background through
// CThemeHelper. A new button is flat and draws a border; setting a theme helper that reports a
// theme drops the border (the theme draws the frame).
class VESSIK_EXPORT CIconButton : public QAbstractButton
{
public:
    // How the second icon, drawn while the button is neither pressed nor hovered, is made.
    enum SecondIcon { NoSecondIcon, GreySecondIcon, DarkerSecondIcon, OwnSecondIcon };

    explicit CIconButton(QWidget *parent = nullptr);

    // helper may be null; it is not owned.
    void SetThemeHelper(CThemeHelper *helper);
    void SetIcon(const QImage &icon, SecondIcon second = NoSecondIcon, const QImage &own = QImage());
    void SetFlat(bool flat, bool repaint = true);
    bool IsFlat() const { return m_bIsFlat; }
    void SetCheckBox(bool on);
    void SetCheck(bool checked) { setChecked(checked); }
    bool GetCheck() const { return isChecked(); }
    void SetDefault(bool isDefault);
    bool IsDefault() const { return m_bIsDefault; }
    void SetAlwaysTrack(bool always) { m_bAlwaysTrack = always; }
    void SetTooltipText(const QString &text);
    // A menu opened on click below the button's lower left corner, the button drawn pressed
    // while it is open. beforeOpen (may be empty) is told first; the chosen item's command is
    // posted to onCommand (the click returns before it runs). menu is not owned; null removes it.
    void SetMenu(COwnerDrawPopup *menu,
                 std::function<void(UINT)> onCommand,
                 std::function<void()> beforeOpen = {});
    bool IsMenuOpen() const { return m_bMenuOpen; }
    // Opened with the desktop's handler on click (when no menu is set); at most 260 characters (longer is refused).
    bool SetURL(const QString &url);
    bool IsHover() const { return m_bMouseOnButton; }
    bool DrawsBorder() const { return m_bDrawBorder; }
    // The icon drawn now: the second one while neither pressed nor hovered.
    const QImage &CurrentIcon() const;

    // Each non-black pixel becomes its grey level 0.299 R + 0.587 G + 0.114 B (truncated).
    static QImage GreyCopy(const QImage &icon);
    // Each channel reduced by a quarter (x 3 / 4, truncated).
    static QImage DarkerCopy(const QImage &icon);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void onClicked();
    bool pressed() const;
    void setHover(bool hover);
    void drawPlainBorder(QPainter &p, QRect &r, bool isPressed) const;

    CThemeHelper *m_theme = nullptr;
    QImage m_icon;
    QImage m_second;
    bool m_bIsFlat = true;
    bool m_bDrawBorder = true;
    bool m_bIsDefault = false;
    bool m_bCheckBox = false;
    bool m_bMouseOnButton = false;
    bool m_bAlwaysTrack = true;
    QString m_url;
    QPointer<COwnerDrawPopup> m_menu;
    std::function<void(UINT)> m_onCommand;
    std::function<void()> m_beforeOpen;
    bool m_bMenuOpen = false;
};
