#pragma once

#include "common/SizingBarState.h"
#include "platform/base/WinTypes.h"

#include <QDockWidget>

class QMainWindow;

// Bar styles. The edges are the dock layout's own here; the child fills the bar anyway.
constexpr DWORD SCBS_EDGELEFT = 0x01;
constexpr DWORD SCBS_EDGERIGHT = 0x02;
constexpr DWORD SCBS_EDGETOP = 0x04;
constexpr DWORD SCBS_EDGEBOTTOM = 0x08;
constexpr DWORD SCBS_SHOWEDGES = 0x10;
constexpr DWORD SCBS_SIZECHILD = 0x20;

// A pane that docks on any side of the main window, floats, and is resized by its edges
// (the main window's dock layout does the docking, the dragging and the sharing of a dock
// row). The bar remembers a size for each docking and keeps it in the profile; a close
// request from outside is ignored, the variants hide the bar with their own close button.
class CSizingControlBar : public QDockWidget
{
    Q_OBJECT

public:
    explicit CSizingControlBar(QWidget *parent = nullptr);

    // Makes the bar a pane of the main window with the control id (also its objectName).
    BOOL Create(const QString &title, QMainWindow *parent, UINT id, DWORD style = 0);
    BOOL Create(const QString &title,
                QMainWindow *parent,
                const QSize &size,
                BOOL hasGripper,
                UINT id,
                DWORD style = 0);

    UINT GetID() const { return m_id; }
    DWORD GetSCBStyle() const { return m_style; }
    CSizingBarState &State() { return m_state; }
    const CSizingBarState &State() const { return m_state; }
    CSizingBarState::Docking CurrentDocking() const;
    BOOL IsHorzDocked() const { return CurrentDocking() == CSizingBarState::Horz; }
    BOOL IsVertDocked() const { return CurrentDocking() == CSizingBarState::Vert; }

    // Through the application's profile (AppProfile()); nothing without one.
    void LoadState(const QString &profileName);
    void SaveState(const QString &profileName);
    // Where the bar is: the side it is docked on ("MRUDockID", the dock bar's id) or floating
    // ("Floating" with "XPos", "YPos"), under "%s-Bar%d" with the profile name and the bar's id.
    // Loading moves the bar; nothing is stored yet, or no profile: it stays where it is.
    void LoadDockState(const QString &profileName);
    void SaveDockState(const QString &profileName) const;
    // Gives the bar its remembered size for its current docking.
    void ApplySize();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // The bar moved between docked and floating or to another side.
    virtual void OnDockingChanged();
    QMainWindow *Frame() const { return m_frame; }

private:
    QMainWindow *m_frame = nullptr;
    UINT m_id = 0;
    DWORD m_style = 0;
    CSizingBarState m_state;
    CSizingBarState::Docking m_docking = CSizingBarState::Float;
    bool m_tracking = false; // sizes are followed once the remembered one has been applied
};
