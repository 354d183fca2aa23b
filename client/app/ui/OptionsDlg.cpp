/*
 * Shows the program's options for editing and writes them back on OK. The constructor loads the
 * stored options into m_options, builds the controls and fills them from it. Nothing goes back
 * into m_options until accept, which reads every editable control, saves, hands the live values to
 * the application and closes the dialog only if the save succeeded. Cancel therefore drops the
 * edits without touching either store or application.
 */
#include "OptionsDlg.h"

#include "platform/audio/SoundPlayer.h"
#include "platform/ui/Captions.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Names a widget by its control id in decimal, so that it can be found by number, and returns the
// same pointer with its own type so that creating, naming and storing fit in one expression.
template<class W>
W *Named(W *widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

} // namespace

COptionsDlg::COptionsDlg(INotifyOptions &app,
                         ISoundPlayer &sound,
                         QString programPath,
                         QWidget *parent)
    : QDialog(parent)
    , m_app(app)
    , m_sound(sound)
    , m_strProgramPath(std::move(programPath))
{
    setObjectName(QStringLiteral("1193"));
    setWindowTitle(tr("Program Options"));
    // Loaded before any control exists, because the controls are filled from m_options further
    // down.
    m_options.Load(app.ProgramFolder(), app.InstallFolder());

    // Each control gets its group box as parent and each group box the dialog, so Qt deletes them
    // all with the dialog.
    auto *general = new QGroupBox(tr("General"), this);
    m_startup = Named(new QCheckBox(tr("Startup with the system."), general), 1194);
    m_autoLogin
        = Named(new QCheckBox(tr("Login automatically (\"Remember password\" required)"), general),
                1192);
    auto *closeLabel = new QLabel(tr("When click the \"Close\" button"), general);
    m_onClose = Named(new QComboBox(general), 1195);
    // The position in this list is the stored value: 0 prompts, 1 exits, 2 minimizes. Reordering
    // the items would change the meaning of options already saved.
    m_onClose->addItems({tr("Prompt me"), tr("Exit"), tr("Minimize")});
    m_disableUpdate = Named(new QCheckBox(tr("Disable automatic update from offical network "
                                             "(Internet)"),
                                          general),
                            1196);
    // Shown as the system has it: disabled, neither read nor stored.
    auto *adminUpdate = new QCheckBox(tr("Disable update controlled by the administrator "
                                         "(Intranet)"),
                                      general);
    adminUpdate->setObjectName(QStringLiteral("1193box"));
    adminUpdate->setEnabled(false);
    auto *g = new QGridLayout(general);
    g->addWidget(m_startup, 0, 0, 1, 2);
    g->addWidget(m_autoLogin, 1, 0, 1, 2);
    g->addWidget(closeLabel, 2, 0);
    g->addWidget(m_onClose, 2, 1);
    g->addWidget(m_disableUpdate, 3, 0, 1, 2);
    g->addWidget(adminUpdate, 4, 0, 1, 2);

    auto *popups = new QGroupBox(tr("Pop-up notices"), this);
    m_popupNewFax = Named(new QCheckBox(tr("New fax"), popups), 1143);
    m_popupNetwork = Named(new QCheckBox(tr("Disconnected/Connected"), popups), 1144);
    auto *p = new QVBoxLayout(popups);
    p->addWidget(m_popupNewFax);
    p->addWidget(m_popupNetwork);

    auto *sounds = new QGroupBox(tr("Sounds"), this);
    m_newFaxSound = Named(new QCheckBox(tr("Play the following sound when there's an incoming "
                                           "fax."),
                                        sounds),
                          1133);
    m_newFaxFile = Named(new QLineEdit(sounds), 1135);
    m_newFaxBrowse = Named(new QPushButton(tr("Browse..."), sounds), 1136);
    m_newFaxPlay = Named(new QPushButton(tr("Play"), sounds), 1140);
    m_unreadSound = Named(new QCheckBox(tr("Play the following sound when you have unread "
                                           "fax(es)."),
                                        sounds),
                          1134);
    m_unreadFile = Named(new QLineEdit(sounds), 1137);
    m_unreadBrowse = Named(new QPushButton(tr("Browse..."), sounds), 1138);
    m_unreadPlay = Named(new QPushButton(tr("Play"), sounds), 1141);
    m_intervalLabel = Named(new QLabel(tr("Repeat interval"), sounds), 1142);
    m_interval = Named(new QComboBox(sounds), 1139);
    // Here too the index is what gets stored: 0 for 10 seconds, 1 for a minute, 2 for 5 minutes.
    // New choices belong at the end.
    m_interval->addItems(
        {tr("Replay per 10 seconds"), tr("Replay per minute"), tr("Replay per 5 minutes")});
    auto *s = new QGridLayout(sounds);
    s->addWidget(m_newFaxSound, 0, 0, 1, 3);
    s->addWidget(m_newFaxFile, 1, 0);
    s->addWidget(m_newFaxBrowse, 1, 1);
    s->addWidget(m_newFaxPlay, 1, 2);
    s->addWidget(m_unreadSound, 2, 0, 1, 3);
    s->addWidget(m_unreadFile, 3, 0);
    s->addWidget(m_unreadBrowse, 3, 1);
    s->addWidget(m_unreadPlay, 3, 2);
    s->addWidget(m_intervalLabel, 4, 0, Qt::AlignRight);
    s->addWidget(m_interval, 4, 1, 1, 2);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The same numbers as IDOK and IDCANCEL in Windows dialogs.
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    // QDialog::accept is virtual, so OK runs this class's accept and closes the dialog only from
    // there.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(general);
    layout->addWidget(popups);
    layout->addWidget(sounds);
    layout->addWidget(buttons);

    m_startup->setChecked(m_options.m_bStartup);
    m_autoLogin->setChecked(m_options.m_bAutoLogin);
    // A stored value outside 0 to 2 leaves the box with no selection, index -1, which accept turns
    // into 0.
    m_onClose->setCurrentIndex(m_options.m_nOnCloseBtn);
    m_disableUpdate->setChecked(m_options.m_bDisableLiveUpdate);
    m_popupNewFax->setChecked(m_options.m_bPopupNewFaxPrompt);
    m_popupNetwork->setChecked(m_options.m_bPopupNetworkPrompt);
    m_newFaxSound->setChecked(m_options.m_bNewFaxPrompt);
    m_newFaxFile->setText(m_options.m_strNewFaxPromptFile);
    m_unreadSound->setChecked(m_options.m_bUnreadFaxPrompt);
    m_unreadFile->setText(m_options.m_strUnreadFaxPromptFile);
    m_interval->setCurrentIndex(m_options.m_nUnreadFaxPromptType);
    // Needed here because the toggled signals are connected only below, and because setChecked
    // sends no signal when the state stays the same: a sound stored as off would otherwise leave
    // its controls enabled.
    UpdateSoundControls();

    connect(m_newFaxSound, &QCheckBox::toggled, this, [this] { UpdateSoundControls(); });
    connect(m_unreadSound, &QCheckBox::toggled, this, [this] { UpdateSoundControls(); });
    connect(m_newFaxBrowse, &QPushButton::clicked, this, [this] { Browse(m_newFaxFile); });
    connect(m_unreadBrowse, &QPushButton::clicked, this, [this] { Browse(m_unreadFile); });
    // The new-fax sound cuts off one that plays; the reminder's does not start over one.
    connect(m_newFaxPlay, &QPushButton::clicked, this, [this] {
        // Plays the path as it stands in the field, so a sound can be tried before OK stores it.
        m_sound.PlayFile(m_newFaxFile->text(), false);
    });
    connect(m_unreadPlay, &QPushButton::clicked, this, [this] {
        m_sound.PlayFile(m_unreadFile->text(), true);
    });
}

// Enables each sound's controls by its own check box, independently of the other. Disabling leaves
// the texts alone, so a path survives switching its sound off and is still saved.
void COptionsDlg::UpdateSoundControls()
{
    const bool newFax = m_newFaxSound->isChecked();
    // The casts give the list a single element type; with mixed widget pointers the loop would not
    // compile.
    for (QWidget *w : {static_cast<QWidget *>(m_newFaxFile),
                       static_cast<QWidget *>(m_newFaxBrowse),
                       static_cast<QWidget *>(m_newFaxPlay)})
        w->setEnabled(newFax);
    const bool unread = m_unreadSound->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(m_unreadFile),
                       static_cast<QWidget *>(m_unreadBrowse),
                       static_cast<QWidget *>(m_unreadPlay),
                       static_cast<QWidget *>(m_interval),
                       static_cast<QWidget *>(m_intervalLabel)})
        w->setEnabled(unread);
}

void COptionsDlg::Browse(QLineEdit *edit)
{
    FileDialogRequest request;
    // Pairs of description and pattern divided by bars, with a double bar ending the list.
    request.filter = QStringLiteral("*.wav|*.wav||");
    request.folder = m_app.InstallFolder() + QStringLiteral("sound/");
    const QStringList chosen = PickFiles(request);
    // With nothing chosen the field keeps its earlier path.
    if (!chosen.isEmpty())
        edit->setText(chosen.first());
}

// Copies the controls into m_options, saves, applies and then closes. The fields are overwritten
// in the loaded object, so whatever else it holds goes into the save as loaded.
void COptionsDlg::accept()
{
    m_options.m_bStartup = m_startup->isChecked();
    m_options.m_bAutoLogin = m_autoLogin->isChecked();
    // An empty selection gives -1, which is stored as 0, "Prompt me"; a selected "Minimize" stays
    // 2.
    m_options.m_nOnCloseBtn = std::max(0, m_onClose->currentIndex());
    m_options.m_bDisableLiveUpdate = m_disableUpdate->isChecked();
    m_options.m_bPopupNewFaxPrompt = m_popupNewFax->isChecked();
    m_options.m_bPopupNetworkPrompt = m_popupNetwork->isChecked();
    m_options.m_bNewFaxPrompt = m_newFaxSound->isChecked();
    m_options.m_strNewFaxPromptFile = m_newFaxFile->text();
    m_options.m_bUnreadFaxPrompt = m_unreadSound->isChecked();
    m_options.m_strUnreadFaxPromptFile = m_unreadFile->text();
    // Likewise -1 becomes 0, the 10-second interval.
    m_options.m_nUnreadFaxPromptType = std::max(0, m_interval->currentIndex());

    // Filled by Save on failure and shown in the message below as the place that could not be
    // written.
    QString error;
    const bool saved = m_options.Save(m_app.ProgramFolder(), m_strProgramPath, &error);
    // What was written takes effect even when another store failed.
    m_app.Apply(m_options.LiveValues());
    if (!saved) {
        MessageBox(0,
                   tr("The options could not be saved to:\n%1").arg(error),
                   MessageCaption(),
                   MB_OK | MB_ICONERROR);
        // Leaves the dialog open with its entries intact, so the user can press OK again or
        // cancel. The application already runs with the new values by then, and Cancel does not
        // take them back.
        return;
    }
    QDialog::accept();
}
