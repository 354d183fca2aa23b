/*
 * Puts the icon beside four rows of text in a grid, with an OK button below that closes the dialog
 * as accepted.
 */
#include "AboutDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace lintrel {

CAboutDlg::CAboutDlg(const QString &version, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("2001"));
    setWindowTitle(tr("About Lintrel"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    m_icon = new QLabel(this);
    QIcon icon = parent ? parent->windowIcon() : windowIcon();
    // A parent without an icon, or no icon at all, would leave the label blank, so the style's
    // file icon stands in.
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_FileIcon);
    m_icon->setPixmap(icon.pixmap(32, 32));
    m_name = new QLabel(QStringLiteral("Lintrel"), this);
    QFont bold = m_name->font();
    bold.setBold(true);
    m_name->setFont(bold);
    // The compiler fixes __DATE__ and __TIME__ when it compiles this source file, so they move on
    // only when this file is built again, not at each link.
    m_date = new QLabel(QStringLiteral(__DATE__), this);
    m_time = new QLabel(QStringLiteral(__TIME__), this);
    m_build = new QLabel(QStringLiteral("build ") + version, this);
    grid->addWidget(m_icon, 0, 0, 4, 1, Qt::AlignTop);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(m_date, 1, 1);
    grid->addWidget(m_time, 2, 1);
    grid->addWidget(m_build, 3, 1);
    layout->addLayout(grid);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

} // namespace lintrel
