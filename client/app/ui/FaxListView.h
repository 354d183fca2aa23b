#pragma once

#include "client/app/view/FaxListClock.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QWidget>

#include <functional>

class CFaxListController;
class CFaxListCtrl;
class CImageListCtrl;
class QStackedLayout;
class QTimer;

// The fax lists on screen: one report list per fax list of the controller and the picture
// list, one of them shown at a time. Everything a user does here goes to the controller; the
// view keeps the timers (it is the controller's clock) and builds the context menus that the
// controller describes. Make the view, then the controller with the view as its clock, then
// Attach.
class CFaxListView : public QWidget, public IFaxListClock
{
    Q_OBJECT

public:
    explicit CFaxListView(QWidget *parent = nullptr);
    ~CFaxListView() override;

    void Attach(CFaxListController *controller);
    // For the host's IFaxListUi::ShowList.
    void ShowList(int listId);
    // The folder tree's answer for a drag: the folder id under a screen point, -1 for none;
    // with select, the item is selected as the drop target.
    void SetFolderLocator(std::function<int(const QPoint &globalPos, bool select)> locator)
    {
        m_folderAt = std::move(locator);
    }

    CFaxListCtrl *List(int listId) const;
    CImageListCtrl *ImageList() const { return m_image; }
    // The status icons: 16 x 16 pieces of "res/fax_status.png" with magenta as the colour.
    static QList<QIcon> LoadIcons(const QString &file, const QColor &background);
    // The text of a fax command in the lists' menus; the empty text for another command.
    static QString MenuText(UINT command);
    // The string id of that text; 0 for another command.
    static UINT MenuTextId(UINT command);
    // The folder of "res/fax_status.png"; set before the lists show.
    void SetInstallFolder(const QString &folder) { m_installFolder = folder; }

    // IFaxListClock
    COleDateTime Now() const override;
    void SetTimer(UINT id, int intervalMs) override;
    void KillTimer(UINT id) override;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void ShowMenu(CFaxListCtrl *list, const QPoint &pos);
    void ApplyIcons();

    CFaxListController *m_controller = nullptr;
    QStackedLayout *m_stack = nullptr;
    QHash<int, CFaxListCtrl *> m_lists;
    CImageListCtrl *m_image = nullptr;
    QHash<UINT, QTimer *> m_timers;
    std::function<int(const QPoint &, bool)> m_folderAt;
    QString m_installFolder;
};
