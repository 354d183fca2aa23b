/*
 * Offers one tick box per group of server settings and two buttons that start a backup or a
 * restore. The work is done by a CSvrBackup logic object, which receives the caller's services
 * from the constructor and asks IsTicked which groups were chosen. The dialog keeps no choice of
 * its own: the boxes are the only record.
 */
#include "SvrBackupDlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

CSvrBackupDlg::CSvrBackupDlg(QWidget *parent,
                             IAdminTransfers &transfers,
                             CommandConnectionFactory connect,
                             QString programFolder,
                             std::function<bool()> offline,
                             AdminTimings timings)
    : CAdminDialogBase(parent)
{
    setObjectName(QStringLiteral("186"));
    setWindowTitle(tr("Server backup/restore"));
    // The order has to follow the Option values, because the same index picks the title, the id in
    // kOptionIds and the box that IsTicked reads. A title moved alone would make a box stand for
    // another group.
    static const char *const kTitles[OptionCount] = {QT_TR_NOOP("User database"),
                                                     QT_TR_NOOP("Fax options"),
                                                     QT_TR_NOOP("Advanced variables"),
                                                     QT_TR_NOOP("Network settings"),
                                                     QT_TR_NOOP("Custom voice")};
    auto *group = new QGroupBox(tr("Backup options"), this);
    auto *boxes = new QVBoxLayout(group);
    for (int i = 0; i < OptionCount; ++i) {
        // Qt creates check boxes unticked, so no group is chosen until the user ticks one.
        m_options[i] = new QCheckBox(tr(kTitles[i]), group);
        m_options[i]->setObjectName(QString::number(kOptionIds[i]));
        boxes->addWidget(m_options[i]);
    }
    auto *backup = new QPushButton(tr("Start backup"), this);
    backup->setObjectName(QString::number(kBackup));
    auto *restore = new QPushButton(tr("Start restore"), this);
    restore->setObjectName(QString::number(kRestore));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(backup);
    buttons->addWidget(restore);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    m_logic = std::make_unique<CSvrBackup>(*this,
                                           *this,
                                           transfers,
                                           std::move(connect),
                                           std::move(programFolder),
                                           std::move(offline),
                                           timings);
    // The constructor's parameter named connect hides the inherited function, so the call has to
    // be written with QObject in front.
    QObject::connect(backup, &QPushButton::clicked, this, [this] { m_logic->OnBackup(); });
    QObject::connect(restore, &QPushButton::clicked, this, [this] { m_logic->OnRestore(); });
}

CSvrBackupDlg::~CSvrBackupDlg()
{
    // Comes before the members are destroyed, so the window handle is gone while m_logic still
    // exists.
    DestroyHandle();
}

bool CSvrBackupDlg::IsTicked(Option option) const
{
    // The option serves directly as the array index, so it must be at least 0 and below
    // OptionCount.
    return m_options[option]->isChecked();
}
