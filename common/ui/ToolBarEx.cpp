/*
 * Runs a toolbar from a layout model: m_config holds the buttons, records and options, and the Qt
 * side is rebuilt from it. An edit changes m_config first and, once accepted, calls Rebuild, which
 * lays out the actions again and then reapplies menus, icons, text styles and control visibility,
 * as the tool buttons are new. Command actions are kept in m_actions and outlive a rebuild.
 * SnapshotButtons supplies the model, and RestoreState can then replace its layout with the stored
 * one. Closing the customisation dialog applies the icon choice and saves.
 */
#include "common/ui/ToolBarEx.h"

#include "common/ProfileStore.h"
#include "common/ui/CustomizeDialog.h"
#include "platform/settings/Registry.h"

#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

#include <atomic>

namespace {
std::atomic<int> g_toolbarCounter{0};
}

CToolBarEx::CToolBarEx(const QString &title, QWidget *parent)
    : QToolBar(title, parent)
{
    // The number follows the order of construction, so a bar finds its stored layout again only if
    // the process makes its toolbars in the same order.
    m_valueName = QStringLiteral("ToolBarEx%1").arg(++g_toolbarCounter);
    if (CProfileStore *profile = AppProfile()) {
        // Without a profile or its key, m_registryKey stays empty, and SaveState and RestoreState
        // return FALSE until SetRegistryKey gives one.
        if (!profile->RegistryKey().isEmpty())
            m_registryKey = QStringLiteral("Software\\%1\\%2\\Settings")
                                .arg(profile->RegistryKey(), profile->ProfileName());
    }
    connect(this, &QToolBar::orientationChanged, this, [this] { UpdateControlVisibility(); });
    // The frame may change the style of all its toolbars; the bar keeps its own per button.
    connect(this, &QToolBar::toolButtonStyleChanged, this, [this] { ApplyTextStyles(); });
}

CToolBarEx::~CToolBarEx()
{
    // An open customisation dialog works on this toolbar: it goes first.
    if (m_dialog) {
        // Cut first, so that no signal of the dying dialog can run EndCustomize on a bar that is
        // itself going.
        m_dialog->disconnect(this);
        delete m_dialog;
    }
}

void CToolBarEx::ResetToolbarCounter()
{
    g_toolbarCounter = 0;
}

void CToolBarEx::SnapshotButtons(const QVector<CToolBarButtonInfo> &own,
                                 const QVector<CToolBarButtonInfo> &extra)
{
    m_config.SnapshotButtons(own, extra);
    Rebuild();
    RebuildButtons(CToolBarConfig::SelectiveTextOnRight, TRUE);
    ApplyIconOptions(CToolBarConfig::SmallIcons, TRUE);
}

BOOL CToolBarEx::SetSourceBitmap(const QImage &picture)
{
    if (picture.isNull())
        return FALSE;
    m_source = picture;
    RebuildIcons();
    return TRUE;
}

BOOL CToolBarEx::HasButtonText(int) const
{
    return TRUE;
}

// Finds or makes the one action of a command. It belongs to the bar and keeps the text its record
// had when it was made; a command with no record gets an empty text.
QAction *CToolBarEx::ActionFor(int command)
{
    if (QAction *a = m_actions.value(command))
        return a;
    const CToolBarButtonInfo *record = m_config.Record(command);
    auto *action = new QAction(record ? record->text : QString(), this);
    action->setData(command);
    action->setObjectName(QString::number(command));
    connect(action, &QAction::triggered, this, [this, command] { emit commandTriggered(command); });
    m_actions.insert(command, action);
    return action;
}

void CToolBarEx::Rebuild()
{
    clear();
    // clear() takes the actions off the bar without deleting them. Separators are remade each
    // time, so the old ones are deleted here, while command and control actions are kept.
    qDeleteAll(m_separators);
    m_separators.clear();
    for (const CToolBarConfig::Button &b : m_config.Buttons()) {
        // Commands 12, 0, 15 with a control for 15 give a button, a separator and the control.
        if (b.command <= 0) {
            auto *separator = new QAction(this);
            separator->setSeparator(true);
            m_separators.append(separator);
            addAction(separator);
        } else if (QWidgetAction *control = m_controls.value(b.command)) {
            addAction(control);
        } else {
            addAction(ActionFor(b.command));
        }
    }
    // Menus sit on the tool buttons, which addAction has just made anew. A menu whose command has
    // no button now stays in m_menus and returns with the button.
    for (auto it = m_menus.cbegin(); it != m_menus.cend(); ++it) {
        if (auto *button = qobject_cast<QToolButton *>(widgetForAction(m_actions.value(it.key())))) {
            button->setMenu(it.value());
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
    RebuildIcons();
    ApplyTextStyles();
    UpdateControlVisibility();
}

void CToolBarEx::RebuildButtons(int textOption, BOOL relayout)
{
    m_config.SetTextOption(textOption);
    ApplyTextStyles();
    if (relayout)
        updateGeometry();
}

void CToolBarEx::ApplyTextStyles()
{
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        auto *button = qobject_cast<QToolButton *>(widgetForAction(it.value()));
        if (!button)
            continue;
        switch (CToolBarConfig::StyleFor(m_config.TextOption(), HasButtonText(it.key()))) {
        case CToolBarConfig::TextUnderIcon:
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            break;
        case CToolBarConfig::TextBesideIcon:
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            break;
        case CToolBarConfig::IconOnly:
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
            break;
        }
    }
}

void CToolBarEx::ApplyIconOptions(int iconOption, BOOL relayout)
{
    m_config.SetIconOption(iconOption);
    setIconSize(CToolBarConfig::IconSize(iconOption));
    RebuildIcons();
    if (relayout)
        updateGeometry();
}

void CToolBarEx::RebuildIcons()
{
    if (m_source.isNull() || m_config.IconOption() < 0)
        return;
    const QSize size = CToolBarConfig::IconSize(m_config.IconOption());
    const int count = m_config.PictureImageCount();
    const QPalette pal = palette();
    // The whole picture is asked for once, at the size of all images together, then cut into
    // cells: 10 images of 16 by 16 make it 160 by 16, and image 3 starts at x = 48.
    const QImage picture = CToolBarConfig::RemapPicture(m_source,
                                                        QSize(size.width() * count, size.height()),
                                                        pal.color(QPalette::ButtonText).rgb(),
                                                        pal.color(QPalette::Dark).rgb(),
                                                        pal.color(QPalette::Button).rgb(),
                                                        pal.color(QPalette::Light).rgb());
    // Goes through the records, not the buttons on the bar, so that a command added later in the
    // dialog already has its icon.
    for (const CToolBarButtonInfo &r : m_config.Records()) {
        if (r.command <= 0)
            continue;
        QAction *action = ActionFor(r.command);
        if (r.image >= 0 && r.image < count)
            action->setIcon(QIcon(QPixmap::fromImage(
                picture.copy(r.image * size.width(), 0, size.width(), size.height()))));
        else
            action->setIcon(QIcon());
    }
}

QWidget *CToolBarEx::AddControl(QWidget *control, int command, int width)
{
    if (!control)
        return nullptr;
    control->setFixedWidth(width);
    auto *action = new QWidgetAction(this);
    // The action takes ownership of the control and is itself a child of the bar. The control
    // appears only if the layout has a button with this command.
    action->setDefaultWidget(control);
    m_controls.insert(command, action);
    Rebuild();
    return control;
}

void CToolBarEx::UpdateControlVisibility()
{
    const bool hide = m_hideControlsWhenVertical && orientation() == Qt::Vertical;
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it) {
        it.value()->setVisible(!hide);
        m_config.SetButtonHidden(it.key(), hide);
    }
}

void CToolBarEx::SetDropDownMenu(int command, QMenu *menu)
{
    // Neither the map nor the tool button takes ownership: the menu must live as long as the bar,
    // since each Rebuild uses it again.
    m_menus.insert(command, menu);
    Rebuild();
}

BOOL CToolBarEx::SaveState()
{
    if (m_registryKey.isEmpty())
        return FALSE;
    return RegWriteBinary(RegistryHive::CurrentUser,
                          m_registryKey,
                          m_valueName,
                          m_config.SaveState())
               ? TRUE
               : FALSE;
}

BOOL CToolBarEx::RestoreState()
{
    if (m_registryKey.isEmpty())
        return FALSE;
    QByteArray state;
    if (!RegReadBinary(RegistryHive::CurrentUser, m_registryKey, m_valueName, &state))
        return FALSE;
    // Read before m_config overwrites them. Rebuild alone does not set the bar's icon size, so
    // ApplyIconOptions must run when that option differs.
    const int oldText = m_config.TextOption();
    const int oldIcon = m_config.IconOption();
    if (!m_config.RestoreState(state))
        return FALSE;
    Rebuild();
    if (m_config.TextOption() != oldText)
        RebuildButtons(m_config.TextOption(), TRUE);
    if (m_config.IconOption() != oldIcon)
        ApplyIconOptions(m_config.IconOption(), TRUE);
    return TRUE;
}

CCustomizeDialog *CToolBarEx::Customize()
{
    if (m_dialog)
        return m_dialog;
    m_dialog = new CCustomizeDialog(this, m_config.TextOption(), m_config.IconOption());
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the closing work waits for finished. The dialog deletes itself
    // when closed, and EndCustomize must clear m_dialog or the next Customize would return a dead
    // pointer.
    connect(m_dialog, &QDialog::finished, this, [this, dialog = m_dialog] { EndCustomize(dialog); });
    m_dialog->open();
    return m_dialog;
}

void CToolBarEx::EndCustomize(CCustomizeDialog *dialog)
{
    if (dialog->GetIconOptions() != m_config.IconOption())
        ApplyIconOptions(dialog->GetIconOptions(), TRUE);
    m_dialog = nullptr;
    SaveState();
}

BOOL CToolBarEx::InsertButton(int index, int command)
{
    // A refusal by m_config returns before Rebuild, so the bar stays as it was.
    if (!m_config.QueryInsert(index) || !m_config.InsertButton(index, command))
        return FALSE;
    Rebuild();
    return TRUE;
}

BOOL CToolBarEx::DeleteButton(int index)
{
    if (!m_config.DeleteButton(index))
        return FALSE;
    Rebuild();
    return TRUE;
}

BOOL CToolBarEx::MoveButton(int from, int to)
{
    if (!m_config.MoveButton(from, to))
        return FALSE;
    Rebuild();
    return TRUE;
}

void CToolBarEx::Reset()
{
    const int oldIcon = m_config.IconOption();
    m_config.Reset();
    // The icon option of the reset is applied when the dialog closes, as the user's choice.
    m_config.SetIconOption(oldIcon);
    // EndCustomize compares the dialog's icon choice with m_config, so a bar with large icons
    // keeps them until the dialog closes and then goes small.
    if (m_dialog) {
        m_dialog->SetTextOptions(CToolBarConfig::SelectiveTextOnRight);
        m_dialog->SetIconOptions(CToolBarConfig::SmallIcons);
    }
    Rebuild();
    RebuildButtons(CToolBarConfig::SelectiveTextOnRight, TRUE);
}

void CToolBarEx::ToolbarChange()
{
    RebuildButtons(m_config.TextOption(), TRUE);
}

QMenu *CToolBarEx::BuildContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    if (auto *frame = qobject_cast<QMainWindow *>(parentWidget())) {
        // Toolbars nested deeper in the frame are left out. If the parent is not a main window,
        // the menu holds just the customise entry.
        for (QToolBar *bar :
             frame->findChildren<QToolBar *>(QString(), Qt::FindDirectChildrenOnly)) {
            QAction *a = menu->addAction(bar->windowTitle());
            a->setCheckable(true);
            a->setChecked(bar->isVisible());
            connect(a, &QAction::triggered, bar, [bar](bool on) { bar->setVisible(on); });
        }
    }
    menu->addSeparator();
    QAction *customize = menu->addAction(tr("&Customize..."));
    customize->setData(CustomizeCommand);
    connect(customize, &QAction::triggered, this, [this] { Customize(); });
    return menu;
}

void CToolBarEx::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_config.Buttons().isEmpty() || m_config.Records().isEmpty()) {
        QToolBar::contextMenuEvent(event);
        return;
    }
    QMenu *menu = BuildContextMenu(this);
    // popup() does not wait for a choice, so the menu has to delete itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

void CToolBarEx::changeEvent(QEvent *event)
{
    QToolBar::changeEvent(event);
    // The icons are coloured from the palette and would keep the old colours otherwise.
    if (event->type() == QEvent::PaletteChange)
        RebuildIcons();
}
