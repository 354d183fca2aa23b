/*
 * Builds the About box completely in its constructor, and its one button, OK, closes it through
 * accept(). The three build texts carry their control number as object name, so they can be found
 * by it.
 */
#include "AboutDlg.h"

#include "client/app/DunmereApp.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace dunmere {

QString CAboutDlg::BuildText()
{
    return QStringLiteral("build ") + CDunmereApp::GetFileVersion();
}

CAboutDlg::CAboutDlg(const QString &installFolder, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("1001"));
    setWindowTitle(tr("About Orvane"));
    auto field = [this](const char *id, const QString &text) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(id));
        return label;
    };
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *grid = new QGridLayout(this);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    // The path is a plain concatenation, so installFolder must end with a separator. A picture
    // that cannot be loaded gives a null pixmap: the icon cell stays empty and no error is shown.
    icon->setPixmap(QPixmap(installFolder + QStringLiteral("res/orvane.png")));
    icon->setAlignment(Qt::AlignTop);
    grid->addWidget(icon, 0, 0, 3, 1);
    grid->addWidget(new QLabel(tr("Orvane Automatic Fax System Client"), this), 0, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Version 1.0"), this), 1, 1);
    grid->addWidget(field("1110", BuildText()), 1, 2);
    // Both macros are fixed when this source file is compiled, so a build that does not recompile
    // it keeps the earlier date and time.
    grid->addWidget(field("1125", QStringLiteral(__DATE__)), 2, 1);
    grid->addWidget(field("1126", QStringLiteral(__TIME__)), 2, 2);
    grid->addWidget(buttons, 3, 0, 1, 3);
}

} // namespace dunmere
