/*
 * The dialog pairs an edit field with a lookup that the caller can replace. Find stores the
 * identifier and the address it got in the public members and shows the outcome; OK reads the
 * identifier once more. The caller reads both members after the dialog closes.
 */
#include "FindRemoteSvrDlg.h"

#include "client/session/RemoteIp.h"
#include "platform/ui/Captions.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr UINT IDS_ENTER_SN = 52459;
constexpr UINT IDS_FOUND_REMOTE = 52460;
constexpr UINT IDS_REMOTE_NOT_FOUND = 52461;
constexpr UINT IDS_FIND_REMOTE = 32867;

} // namespace

// An empty query is replaced here, so OnFind() can call m_query without a test.
CFindRemoteSvrDlg::CFindRemoteSvrDlg(QWidget *parent, Query query)
    : QDialog(parent)
    , m_query(query ? std::move(query) : Query(&QueryRemoteIP))
{
    setWindowTitle(LoadString(IDS_FIND_REMOTE));
    m_id = new QLineEdit(this);
    m_id->setObjectName(QStringLiteral("1145"));
    m_id->setMaxLength(8);
    auto *find = new QPushButton(tr("Find"), this);
    find->setObjectName(QStringLiteral("1150"));
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("1172"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *row = new QHBoxLayout;
    row->addWidget(m_id);
    row->addWidget(find);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_result);
    layout->addWidget(buttons);
    connect(find, &QPushButton::clicked, this, &CFindRemoteSvrDlg::OnFind);
    connect(buttons, &QDialogButtonBox::accepted, this, &CFindRemoteSvrDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFindRemoteSvrDlg::reject);
}

void CFindRemoteSvrDlg::OnFind()
{
    const QString id = m_id->text();
    // Returns before anything is stored, so an earlier result and its text stay.
    if (id.isEmpty()) {
        MessageBox(0, LoadString(IDS_ENTER_SN), MessageCaption(), MB_OK);
        return;
    }
    // Upper case before the query, so the lookup and the stored identifier agree: "ab12" is asked
    // for as "AB12".
    m_strSvrId = id.toUpper();
    // Runs inside the click handler, so the dialog does not respond until the query returns. An
    // empty address means not found.
    m_strSvrAddr = m_query(m_strSvrId);
    m_result->setText(m_strSvrAddr.isEmpty() ? LoadString(IDS_REMOTE_NOT_FOUND)
                                             : LoadString(IDS_FOUND_REMOTE) + m_strSvrAddr);
}

void CFindRemoteSvrDlg::accept()
{
    // Read again because the text may have changed since Find, or Find may never have been
    // pressed. m_strSvrAddr keeps the result of the last Find.
    m_strSvrId = m_id->text().toUpper();
    QDialog::accept();
}
