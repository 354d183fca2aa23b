#pragma once

#include "viewer/controls/HelpTip.h"
#include "viewer/controls/ToolTipEngine.h"
#include "viewer/controls/ToolTipHost.h"

#include "platform/messages/MessageWindow.h"

#include <QBasicTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <map>

class ITextMeasurer;
class QToolBar;

// The balloon tooltip: a frameless pop-up above every window that never takes the focus. It
// shows markup in a balloon (or a plain rectangle) pointing at the cursor; its behaviour lives
// in CToolTipEngine, this class gives it a window, timers and the mouse.
class CPPToolTip : public QWidget, public CMessageWindow, public IToolTipHost, public IHelpTip
{
    Q_OBJECT
public:
    // The renderer's redraw request from the tip's links.
    static constexpr UINT RedrawMessage = WM_USER + 101;
    // Sent to the notification target just before a tip is measured (wParam 0): lParam points
    // to a Notify, whose point and record the target may change.
    static constexpr UINT NotifyMessage = 0x004E;
    static constexpr UINT NotifyCode = WM_USER + 100;
    struct Notify
    {
        UINT code = NotifyCode;
        quintptr toolWindow = 0;
        QPoint *point = nullptr;
        CToolTipEngine::ToolRecord *record = nullptr;
    };

    explicit CPPToolTip(ITextMeasurer *measurer = nullptr);
    ~CPPToolTip() override;

    // parent: the window whose mouse and keys are watched, and the tip's owner. balloon: the
    // balloon sizes, else a plain rectangle. False when it was created before.
    bool Create(QWidget *parent, bool balloon = true);

    void ShowHelpTooltip(const QPoint &point, const QString &text, uint32_t icon) override;
    void HideTooltip() override;
    void Pop();
    // The window told before each tip is measured; 0 for none.
    void SetNotify(HWND target);

    // A tip for a window (or a rectangle of it, in its coordinates): shown after the initial
    // delay when the mouse stays on it.
    void AddTool(QWidget *window, const QString &text, const QRect &bounds = QRect());
    // A toolbar whose buttons show the second line of their command's text (the command id is
    // the action's data).
    void AddToolBar(QToolBar *toolBar);
    // Forgets the tools and the toolbars.
    void RemoveAllTools();
    // The tool under a screen point: a toolbar button, else a tool of the window under it.
    std::optional<CToolTipEngine::ToolHit> FindTool(const QPoint &global);

    CToolTipEngine &Engine() { return m_engine; }
    // The inspector's description of a widget: its class, title, window id, object name and
    // window flags.
    CToolTipEngine::InspectedWindow Describe(const QWidget *widget) const;

    // IToolTipHost
    void SetTimer(int id, int ms) override;
    void KillTimer(int id) override;
    QPoint CursorPos() override;
    QRect VirtualScreen() override;
    void ShowWindow(const QRect &rect, const QRegion &shape) override;
    void MoveWindow(const QPoint &topLeft) override;
    void HideWindow() override;
    bool IsWindowVisible() override;
    void Repaint() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    LRESULT WindowProc(MSG &msg) override;

private:
    bool Relayed(QObject *watched) const;

    CToolTipEngine m_engine;
    QPointer<QWidget> m_owner;
    std::map<int, QBasicTimer> m_timers;
    QHash<QWidget *, QList<CToolTipEngine::ToolRecord>> m_tools;
    QList<QPointer<QToolBar>> m_toolBars;
    bool m_created = false;
    bool m_opaqueOnce = false;
};
