#include "DialogTitleWidth.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QScreen>

namespace {
// The icon, the close button and the margins of a title bar: what the title text shares the
// bar with on the common window managers.
constexpr int kTitleBarRoom = 140;
} // namespace

int CDialogTitleWidth::NeededWidth(const QString &title, const QFontMetrics &metrics)
{
    return title.isEmpty() ? 0 : metrics.horizontalAdvance(title) + kTitleBarRoom;
}

void CDialogTitleWidth::Fit(QDialog &dialog)
{
    // Title bars use the window-title font where the style names one; a bold face is the
    // widest the common window managers use.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    int needed = NeededWidth(dialog.windowTitle(), QFontMetrics(font));
    if (const QScreen *screen = dialog.screen())
        needed = qMin(needed, screen->availableGeometry().width());
    if (needed > dialog.minimumWidth() && dialog.minimumWidth() < dialog.maximumWidth())
        dialog.setMinimumWidth(qMin(needed, dialog.maximumWidth()));
    if (dialog.width() < dialog.minimumWidth())
        dialog.resize(dialog.minimumWidth(), dialog.height());
}

bool CDialogTitleWidth::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::WindowTitleChange) {
        if (auto *dialog = qobject_cast<QDialog *>(watched); dialog && dialog->isWindow())
            Fit(*dialog);
    }
    return QObject::eventFilter(watched, event);
}
