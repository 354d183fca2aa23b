#pragma once

#include "common/ToolBarConfig.h"

#include <QImage>
#include <QMap>
#include <QToolBar>

class CCustomizeDialog;
class QMainWindow;
class QMenu;
class QWidgetAction;

// The main frames' toolbar: buttons that the user rearranges in the customisation dialog,
// texts in three ways, small or large icons, controls in button slots (hidden while the bar
// is docked left or right), drop-down menus, a context menu of the frame's toolbars, and its
// layout kept per user in the registry under "Software\<key>\<profile>\Settings", value
// "ToolBarEx<n>" (n counts the toolbars of the process from 1).
class CToolBarEx : public QToolBar
{
    Q_OBJECT

public:
    static constexpr int CustomizeCommand = 255;

    explicit CToolBarEx(const QString &title, QWidget *parent = nullptr);
    ~CToolBarEx() override;

    // The toolbar numbering starts again (tests run many toolbars in one process).
    static void ResetToolbarCounter();
    QString RegistryKey() const { return m_registryKey; }
    QString RegistryValueName() const { return m_valueName; }
    void SetRegistryKey(const QString &key) { m_registryKey = key; }

    // The bar's own buttons (the records come from them), then the extra records that may be
    // added in customisation; applies text option 1 and icon option 0.
    void SnapshotButtons(const QVector<CToolBarButtonInfo> &own,
                         const QVector<CToolBarButtonInfo> &extra = {});
    void UpdateButtonIndexes() { m_config.UpdateButtonIndexes(); }
    CToolBarConfig &Config() { return m_config; }
    const CToolBarConfig &Config() const { return m_config; }

    // The picture with every button image side by side; a null picture is refused.
    BOOL SetSourceBitmap(const QImage &picture);
    virtual BOOL HasButtonText(int command) const;
    void RebuildButtons(int textOption, BOOL relayout);
    void ApplyIconOptions(int iconOption, BOOL relayout);

    // A control in the slot of a command's button, width pixels wide.
    QWidget *AddControl(QWidget *control, int command, int width);
    void SetHideControlsWhenVertical(BOOL hide) { m_hideControlsWhenVertical = hide; }
    void SetDropDownMenu(int command, QMenu *menu);
    QAction *CommandAction(int command) const { return m_actions.value(command); }

    BOOL SaveState();
    BOOL RestoreState();

    // Opens the customisation dialog (window-modal); when it closes, a changed icon option is
    // applied and the state saved.
    CCustomizeDialog *Customize();

    // Customisation, as the dialog asks for it.
    BOOL QueryInsert(int index) const { return m_config.QueryInsert(index); }
    BOOL QueryDelete(int index) const { return m_config.QueryDelete(index); }
    BOOL GetButtonInfo(int index, CToolBarButtonInfo *info) const
    {
        return m_config.GetButtonInfo(index, info);
    }
    BOOL InsertButton(int index, int command);
    BOOL DeleteButton(int index);
    BOOL MoveButton(int from, int to);
    void Reset();
    void ToolbarChange();

    // The frame's toolbars with check marks, a separator and "&Customize..." (255).
    QMenu *BuildContextMenu(QWidget *parent);

signals:
    void commandTriggered(int command);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void Rebuild();
    void ApplyTextStyles();
    void RebuildIcons();
    void UpdateControlVisibility();
    QAction *ActionFor(int command);
    void EndCustomize(CCustomizeDialog *dialog);

    CToolBarConfig m_config;
    QString m_registryKey;
    QString m_valueName;
    QImage m_source;
    QMap<int, QAction *> m_actions;
    QMap<int, QWidgetAction *> m_controls;
    QMap<int, QMenu *> m_menus;
    QVector<QAction *> m_separators;
    BOOL m_hideControlsWhenVertical = TRUE;
    CCustomizeDialog *m_dialog = nullptr;
};
