#include "client/store/ui/FolderTreeBar.h"

#include "client/store/FolderItems.h"
#include "platform/image/xImage.h"
#include "platform/messages/MessageWindow.h"
#include "platform/messages/Messages.h"
#include "platform/ui/StringTable.h"

#include <QEvent>
#include <QMainWindow>
#include <QMap>
#include <QTreeWidget>

namespace {
constexpr int NumberRole = Qt::UserRole;
constexpr int ImageRole = Qt::UserRole + 1;
// The fixed folders' ids end here; a user folder carries its database id, above.
constexpr int kLastFixedFolder = 20;
} // namespace

CFolderTreeBar::CFolderTreeBar(QWidget *parent)
    : CSizingControlBarCF(parent)
{
    connect(this, &CSizingControlBarG::closeClicked, this, [this] {
        SendCommand(ID_VIEW_FOLDER_TREE);
    });
}

CFolderTreeBar::~CFolderTreeBar()
{
    // The tree goes with the base; its last signals must not reach this part of the pane.
    if (m_tree)
        m_tree->disconnect(this);
}

BOOL CFolderTreeBar::Create(
    const QString &title, QMainWindow *frame, const QSize &size, BOOL hasGripper, UINT id)
{
    if (!CSizingControlBarCF::Create(title, frame, size, hasGripper, id))
        return FALSE;
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QString::number(TreeId));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    setWidget(m_tree);
    LoadImages();

    QMap<int, QTreeWidgetItem *> byNumber;
    for (const FolderItem &f : FolderItems(m_sharedBox)) {
        QTreeWidgetItem *parent = byNumber.value(f.parent);
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
        item->setText(0, LoadString(f.textId));
        item->setData(0, NumberRole, f.number);
        item->setData(0, ImageRole, f.image);
        byNumber.insert(f.number, item);
    }
    AssignImages();
    m_tree->setCurrentItem(byNumber.value(FOLDER_INBOX));
    for (int root : {FOLDER_MY_FAXES, FOLDER_PUBLIC_FAXES}) {
        if (QTreeWidgetItem *item = byNumber.value(root))
            item->setExpanded(true);
    }
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        OnSelectionChanged(item);
    });
    // A collapsed branch hands its selection to the item that closed it, as the folder lists
    // expect of a tree (the selection never hides).
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *collapsed) {
        for (QTreeWidgetItem *p = m_tree->currentItem(); p; p = p->parent()) {
            if (p->parent() == collapsed) {
                m_tree->setCurrentItem(collapsed);
                break;
            }
        }
    });
    return TRUE;
}

void CFolderTreeBar::SendCommand(UINT command)
{
    emit folderCommand(command);
    if (m_commandTarget) {
        m_commandTarget(command);
    } else if (auto *mainWindow = dynamic_cast<CMessageWindow *>(Frame())) {
        if (mainWindow->GetSafeHwnd())
            SendMessage(mainWindow->GetSafeHwnd(), WM_COMMAND, WPARAM(command), 0);
    }
}

void CFolderTreeBar::OnSelectionChanged(QTreeWidgetItem *item)
{
    if (!item || (m_busy && m_busy()))
        return;
    const int number = item->data(0, NumberRole).toInt();
    if (const UINT command = FolderCommand(number))
        SendCommand(command);
    else if (number > kLastFixedFolder && m_folderTarget)
        m_folderTarget(number);
}

// Walks the items that the tree shows, from the first one at the top of the window: items
// inside collapsed branches and items scrolled above the top are not visited.
BOOL CFolderTreeBar::SelectFolderById(int number)
{
    if (!m_tree)
        return FALSE;
    for (QTreeWidgetItem *item = m_tree->itemAt(QPoint(0, 0)); item;
         item = m_tree->itemBelow(item)) {
        if (item->data(0, NumberRole).toInt() == number) {
            m_tree->setCurrentItem(item);
            return m_tree->currentItem() == item;
        }
    }
    return FALSE;
}

int CFolderTreeBar::FolderAtPoint(const QPoint &screenPoint, BOOL select)
{
    if (!m_tree)
        return -1;
    QTreeWidgetItem *item = m_tree->itemAt(m_tree->viewport()->mapFromGlobal(screenPoint));
    if (!item)
        return -1;
    if (select)
        m_tree->setCurrentItem(item);
    return item->data(0, NumberRole).toInt();
}

int CFolderTreeBar::SaveSelection()
{
    QTreeWidgetItem *item = m_tree ? m_tree->currentItem() : nullptr;
    if (!item || !item->isSelected())
        return 0;
    m_remembered = item->data(0, NumberRole).toInt();
    return m_remembered;
}

BOOL CFolderTreeBar::RestoreSelectedFolder()
{
    if (m_remembered < 1)
        return m_remembered;
    const BOOL result = SelectFolderById(m_remembered);
    m_remembered = 0;
    return result;
}

// The pictures with the window colour behind them; without the picture file the tree shows
// text only, and nobody is told.
BOOL CFolderTreeBar::LoadImages()
{
    CxImage strip;
    strip.Load(m_installFolder + QStringLiteral("res/tree_folders.png"));
    m_images.clear();
    const QImage pictures = strip.IsValid() ? strip.GetImage() : QImage();
    for (const QImage &picture : FolderPictures(pictures, 16, palette().color(QPalette::Base).rgb()))
        m_images.append(QIcon(QPixmap::fromImage(picture)));
    return TRUE;
}

void CFolderTreeBar::AssignImages()
{
    if (!m_tree)
        return;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const int image = (*it)->data(0, ImageRole).toInt();
        (*it)->setIcon(0, image >= 0 && image < m_images.size() ? m_images[image] : QIcon());
    }
}

void CFolderTreeBar::changeEvent(QEvent *event)
{
    CSizingControlBarCF::changeEvent(event);
    // The window colour behind the pictures follows the system's.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        && !m_reloading) {
        m_reloading = true;
        LoadImages();
        AssignImages();
        m_reloading = false;
    }
}
