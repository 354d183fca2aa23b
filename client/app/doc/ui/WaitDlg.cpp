/*
 * Shows a small text window that is painted before the caller goes on with work that holds up the
 * event loop.
 */
#include "client/app/doc/ui/WaitDlg.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

CWaitDlg::CWaitDlg(QWidget *parent)
    : QDialog(parent)
    , m_text(new QLabel(this))
{
    setObjectName(QString::number(IDD));
    setWindowTitle(tr("wait"));
    setModal(false);
    m_text->setObjectName(QString::number(IDC_TEXT));
    m_text->setMinimumWidth(240);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
}

void CWaitDlg::SetText(const QString &text)
{
    m_text->setText(text);
}

QString CWaitDlg::Text() const
{
    return m_text->text();
}

void CWaitDlg::ShowCentred()
{
    // The size must be final before rect() is used for centring.
    adjustSize();
    const QRect area = parentWidget() ? parentWidget()->window()->frameGeometry()
                                      : (screen() ? screen()->availableGeometry() : QRect());
    // With the area's centre at (800, 500), a dialog of 240 x 40 moves to (681, 481).
    if (!area.isEmpty())
        move(area.center() - rect().center());
    show();
    // The work that follows blocks the event loop: paint now.
    repaint();
}
