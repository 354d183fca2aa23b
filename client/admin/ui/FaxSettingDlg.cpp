/*
 * Builds one set of controls for a fax line under a tab bar and moves its values to and from a
 * CFaxSetting object as a FaxLineFields value. A tab change by the user goes to the logic, which
 * can refill the same controls through SetFields. The speed lists must be filled before SetFields
 * picks entries in them, because filling them resets the choice. Changes that the code makes to
 * the tabs are kept from the logic by m_filling.
 */
#include "FaxSettingDlg.h"

#include "client/admin/CmdConnection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

QLineEdit *CFaxSettingDlg::Edit(int id, int maxLength)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QString::number(id));
    // The limit holds for setText() as well as for typing: a longer value from SetFields is cut to
    // this length, and GetFields would then return the shortened text.
    edit->setMaxLength(maxLength);
    return edit;
}

QCheckBox *CFaxSettingDlg::Check(int id, const QString &text)
{
    auto *box = new QCheckBox(text, this);
    box->setObjectName(QString::number(id));
    return box;
}

CFaxSettingDlg::CFaxSettingDlg(QWidget *parent,
                               std::unique_ptr<ICommandConnection> connection,
                               AdminTimings timings)
    : CAdminDialogBase(parent)
    , m_connection(connection ? std::move(connection) : std::make_unique<CCmdConnection>())
{
    setObjectName(QStringLiteral("1119"));
    setWindowTitle(tr("Fax Settings"));
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QString::number(kTabs));
    m_company = Edit(1161, 60);
    m_faxNumber = Edit(1162, 30);
    m_csid = Edit(1163, 30);
    m_tagFormat = Edit(1164, 126);
    m_sendSpeed = new QComboBox(this);
    m_sendSpeed->setObjectName(QString::number(kSendSpeed));
    m_recvSpeed = new QComboBox(this);
    m_recvSpeed->setObjectName(QString::number(kRecvSpeed));
    m_ecmSend = Check(1166, tr("Send fax with ECM enabled"));
    m_ecmRecv = Check(1210, tr("Receive fax with ECM enabled"));
    m_rings = Edit(1178, 2);
    m_ipPrefix = Edit(1179, 30);
    m_outPrefix = Edit(1181, 30);
    m_inPrefix = Edit(1182, 30);
    m_localCode = Edit(1180, 4);
    m_callTransfer = new QComboBox(this);
    m_callTransfer->setObjectName(QStringLiteral("1183"));
    // The field callTransfer is a position in this list, not the code itself, so SetFields and
    // GetFields depend on the list's order.
    m_callTransfer->addItems(CFaxSetting::CallTransferCodes());
    m_priority = new QComboBox(this);
    m_priority->setObjectName(QString::number(kPriority));
    // Entry i reads as the digit i, so the index serves directly as the priority: a value of 3
    // selects the fourth entry, which shows "3".
    for (int i = 0; i <= 9; ++i)
        m_priority->addItem(QString::number(i));
    // The label and the note are kept as members so that ShowPriority can hide them along with the
    // box.
    m_priorityLabel = new QLabel(tr("Sending priority:"), this);
    m_priorityNote = new QLabel(tr("(The lower will be the first selection to use)"), this);
    m_disableSend = Check(kDisableSend, tr("Disable sending through this line"));
    m_autoRecv = Check(1184, tr("Receive without calling tone"));
    m_mustDiv = Check(1186, tr("Receive with correct ext."));
    m_divErrRecv = Check(1201, tr("Receive without correct ext."));
    m_disBeep = Check(1212, tr("Disable warning beep of this line"));
    m_rstLine = Check(1185, tr("Reset this line when receiving done"));
    m_disSendVoice = Check(1208, tr("Disable voice prompt for sending"));
    m_disWelcome = Check(1209, tr("Disable voice prompt for receiving"));

    auto *texts = new QFormLayout;
    texts->addRow(tr("Company:"), m_company);
    texts->addRow(tr("Fax number:"), m_faxNumber);
    texts->addRow(tr("CSID:"), m_csid);
    texts->addRow(tr("Fax page header format:"), m_tagFormat);
    auto *dialling = new QFormLayout;
    dialling->addRow(tr("Send speed:"), m_sendSpeed);
    dialling->addRow(tr("Receive speed:"), m_recvSpeed);
    dialling->addRow(tr("Rings to answer:"), m_rings);
    dialling->addRow(tr("IP Dialing Code:"), m_ipPrefix);
    dialling->addRow(tr("Outside Line Access Code:"), m_outPrefix);
    dialling->addRow(tr("Inside Line Access Code:"), m_inPrefix);
    dialling->addRow(tr("Local Area code:"), m_localCode);
    dialling->addRow(tr("Call Transfer Code:"), m_callTransfer);
    auto *switches = new QVBoxLayout;
    for (QCheckBox *box : {m_ecmSend,
                           m_ecmRecv,
                           m_disableSend,
                           m_autoRecv,
                           m_mustDiv,
                           m_divErrRecv,
                           m_disBeep,
                           m_rstLine,
                           m_disSendVoice,
                           m_disWelcome})
        switches->addWidget(box);
    switches->addStretch();
    auto *priority = new QHBoxLayout;
    priority->addWidget(m_priorityLabel);
    priority->addWidget(m_priority);
    priority->addWidget(m_priorityNote);
    priority->addStretch();
    auto *columns = new QHBoxLayout;
    columns->addLayout(dialling);
    columns->addLayout(switches);
    auto *apply = new QPushButton(tr("Apply"), this);
    apply->setObjectName(QString::number(kApply));
    auto *close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("2"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(apply);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(texts);
    layout->addLayout(columns);
    layout->addLayout(priority);
    layout->addLayout(buttons);

    // Comes after the controls, which the view methods use unchecked, and before the connections,
    // whose handlers use m_logic.
    m_logic = std::make_unique<CFaxSetting>(*this, *m_connection, *this, timings);
    connect(apply, &QPushButton::clicked, this, [this] { m_logic->OnApply(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The clicked signal leaves out setChecked(), so loading a line in SetFields does not count as
    // the user switching the line off.
    connect(m_disableSend, &QCheckBox::clicked, this, [this] { m_logic->OnDisableSendClicked(); });
    // Unlike clicked, currentChanged also fires when code adds, removes or selects tabs, so the
    // handler needs the m_filling test.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_filling)
            m_logic->OnTabChanged(index);
    });
}

CFaxSettingDlg::~CFaxSettingDlg()
{
    // Nothing may reach WindowProc once the logic starts to go.
    DestroyHandle();
    // Runs even if done() has already called it, so the logic's OnDestroy must accept a second
    // call.
    m_logic->OnDestroy();
}

bool CFaxSettingDlg::Load()
{
    if (m_loaded)
        return true;
    // Set before the call, so only the first Load starts the logic and reports its outcome. A
    // nested or later call returns true at once.
    m_loaded = true;
    return m_logic->OnInitDialog();
}

void CFaxSettingDlg::SetFields(const FaxLineFields &f)
{
    m_company->setText(f.company);
    m_faxNumber->setText(f.faxNumber);
    m_csid->setText(f.csid);
    m_tagFormat->setText(f.tagFormat);
    // An index outside the list leaves the box with no selection, which GetFields reports as -1.
    // This is why the speed lists have to be in place first.
    m_sendSpeed->setCurrentIndex(f.sendSpeed);
    m_recvSpeed->setCurrentIndex(f.recvSpeed);
    m_ecmSend->setChecked(f.ecmSend);
    m_ecmRecv->setChecked(f.ecmRecv);
    m_rings->setText(QString::number(f.ringCount));
    m_ipPrefix->setText(f.ipPrefix);
    m_outPrefix->setText(f.outPrefix);
    m_inPrefix->setText(f.inPrefix);
    m_localCode->setText(f.localCode);
    m_callTransfer->setCurrentIndex(f.callTransfer);
    m_priority->setCurrentIndex(f.priority);
    m_disableSend->setChecked(f.disableSend);
    m_autoRecv->setChecked(f.autoRecv);
    m_mustDiv->setChecked(f.mustDiv);
    m_divErrRecv->setChecked(f.divErrRecv);
    m_disBeep->setChecked(f.disBeep);
    m_rstLine->setChecked(f.rstLine);
    m_disSendVoice->setChecked(f.disSendVoice);
    m_disWelcome->setChecked(f.disWelcome);
}

FaxLineFields CFaxSettingDlg::GetFields() const
{
    FaxLineFields f;
    f.company = m_company->text();
    f.faxNumber = m_faxNumber->text();
    f.csid = m_csid->text();
    f.tagFormat = m_tagFormat->text();
    f.sendSpeed = m_sendSpeed->currentIndex();
    f.recvSpeed = m_recvSpeed->currentIndex();
    f.ecmSend = m_ecmSend->isChecked();
    f.ecmRecv = m_ecmRecv->isChecked();
    bool number = false;
    // Spaces around the number are allowed. Empty text, letters or a minus sign make the
    // conversion fail and clear the flag.
    const uint rings = m_rings->text().trimmed().toUInt(&number);
    // Accepts 0 to 10 and turns everything else into -1: " 7" gives 7 and "10" gives 10, while
    // "11" and an empty field give -1. The logic can thus tell a bad entry from a real count of 0.
    f.ringCount = number && rings <= 10 ? int(rings) : -1;
    f.ipPrefix = m_ipPrefix->text();
    f.outPrefix = m_outPrefix->text();
    f.inPrefix = m_inPrefix->text();
    f.localCode = m_localCode->text();
    f.callTransfer = m_callTransfer->currentIndex();
    f.priority = m_priority->currentIndex();
    f.disableSend = m_disableSend->isChecked();
    f.autoRecv = m_autoRecv->isChecked();
    f.mustDiv = m_mustDiv->isChecked();
    f.divErrRecv = m_divErrRecv->isChecked();
    f.disBeep = m_disBeep->isChecked();
    f.rstLine = m_rstLine->isChecked();
    f.disSendVoice = m_disSendVoice->isChecked();
    f.disWelcome = m_disWelcome->isChecked();
    return f;
}

void CFaxSettingDlg::SetSpeedLists(const QStringList &send, const QStringList &recv)
{
    // Clearing drops the selection, and adding to an empty box selects its first entry. Both boxes
    // therefore stand at index 0 afterwards, whatever was chosen before, unless a list is empty.
    m_sendSpeed->clear();
    m_sendSpeed->addItems(send);
    m_recvSpeed->clear();
    m_recvSpeed->addItems(recv);
}

void CFaxSettingDlg::SetTabs(const QStringList &titles)
{
    // Keeps OnTabChanged quiet while the tabs are rebuilt; otherwise each shift of the current tab
    // would look like the user changing lines.
    m_filling = true;
    // The remaining tabs move down after each removal, so index 0 is removed until none is left.
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    for (const QString &title : titles)
        m_tabs->addTab(title);
    // The first tab becomes current without a call to OnTabChanged, so its line's values have to
    // be put into the controls separately.
    m_tabs->setCurrentIndex(0);
    m_filling = false;
}

void CFaxSettingDlg::ShowPriority(bool show)
{
    m_priorityLabel->setVisible(show);
    m_priorityNote->setVisible(show);
    m_priority->setVisible(show);
}

void CFaxSettingDlg::done(int result)
{
    // The logic is told first, while the dialog is still open; the base class then closes it with
    // the result.
    m_logic->OnDestroy();
    CAdminDialogBase::done(result);
}
