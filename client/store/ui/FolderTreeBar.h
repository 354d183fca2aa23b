#pragma once

#include "common/ui/SizingControlBarCF.h"

#include <QIcon>
#include <QList>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

// The main window's pane of fax folders: the account's inbox, outbox and recycle bin under
// "My Faxes" and, for an account that may see the shared box, its inbox and recycle bin
// under "Public Faxes". Selecting a folder sends the main window the command that shows it,
// unless the fax list is busy (a drag of faxes runs); the close box sends 1084. Commands go
// to the main window (the frame given to Create) as WM_COMMAND, or to the command target.
class CFolderTreeBar : public CSizingControlBarCF
{
    Q_OBJECT

public:
    static constexpr UINT BarId = 59425;
    static constexpr int TreeId = 1116;

    explicit CFolderTreeBar(QWidget *parent = nullptr);
    ~CFolderTreeBar() override;

    // Set before Create, from the account's permission.
    void SetSharedBox(BOOL sharedBox) { m_sharedBox = sharedBox; }
    // The folder of the pictures ("res/tree_folders.png" below it); set before Create.
    void SetInstallFolder(const QString &folder) { m_installFolder = folder; }
    // The fax list's busy flag, and where the commands go in place of the main window.
    void SetBusyCheck(std::function<bool()> busy) { m_busy = std::move(busy); }
    void SetCommandTarget(std::function<void(UINT command)> target)
    {
        m_commandTarget = std::move(target);
    }
    // Where a selected user folder (an item whose folder id is above 20) is shown.
    void SetFolderTarget(std::function<void(int folderId)> target)
    {
        m_folderTarget = std::move(target);
    }

    // Makes the pane and fills the tree: the account inbox selected, the roots expanded.
    BOOL Create(
        const QString &title, QMainWindow *frame, const QSize &size, BOOL hasGripper, UINT id);

    BOOL SelectFolderById(int number);
    int FolderAtPoint(const QPoint &screenPoint, BOOL select);
    int SaveSelection();
    BOOL RestoreSelectedFolder();
    BOOL LoadImages();

    QTreeWidget *Tree() const { return m_tree; }
    const QList<QIcon> &Images() const { return m_images; }
    int RememberedFolder() const { return m_remembered; }

signals:
    void folderCommand(UINT command);

protected:
    void changeEvent(QEvent *event) override;

private:
    void SendCommand(UINT command);
    void OnSelectionChanged(QTreeWidgetItem *item);
    void AssignImages();

    BOOL m_sharedBox = FALSE;
    int m_remembered = 0;
    QString m_installFolder;
    QList<QIcon> m_images;
    QTreeWidget *m_tree = nullptr;
    std::function<bool()> m_busy;
    std::function<void(UINT)> m_commandTarget;
    std::function<void(int)> m_folderTarget;
    bool m_reloading = false;
};
