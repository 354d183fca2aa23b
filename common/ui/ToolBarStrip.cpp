#include "common/ui/ToolBarStrip.h"

#include <QAction>
#include <QToolBar>
#include <QWidgetAction>

CToolBarStrip::CToolBarStrip(const QString &path, const QSize &cell)
    : m_picture(path)
    , m_cell(cell)
{
    // A picture lower than one cell would give every button a sliver.
    if (m_cell.isEmpty() || m_picture.height() < m_cell.height())
        m_picture = QPixmap();
}

int CToolBarStrip::Count() const
{
    return IsNull() ? 0 : m_picture.width() / m_cell.width();
}

QIcon CToolBarStrip::Icon(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    return QIcon(m_picture.copy(index * m_cell.width(), 0, m_cell.width(), m_cell.height()));
}

bool CToolBarStrip::Apply(QToolBar *bar) const
{
    if (IsNull()) {
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return false;
    }
    bar->setIconSize(m_cell);
    int index = 0;
    for (QAction *action : bar->actions()) {
        if (action->isSeparator() || qobject_cast<QWidgetAction *>(action))
            continue;
        action->setIcon(Icon(index++));
    }
    // A button past the end of the picture has no icon and shows its words (the style's rule
    // for an icon-only button without an icon).
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return true;
}
