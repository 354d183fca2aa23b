/*
 * Moves text between the recipient bar's controls and a model the bar does not own, and turns
 * button clicks and Enter into model calls or a send signal. Typed text stays in the controls
 * until Commit copies it to the model, and Refresh writes the model's text back over whatever the
 * controls hold. The send signal carries no text and nothing is committed before it here, so its
 * receiver has to call Commit to see the latest typing in the model. Completion candidates arrive
 * later, from the event loop.
 */
#include "RecipientBar.h"

#include "AutoCompleteEdit.h"
#include "SendOptionsDlg.h"

#include "viewer/frame/RecipientBarModel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

CRecipientBar::CRecipientBar(CRecipientBarModel &model,
                             IRecipientBarHost &host,
                             const QString &iniPath,
                             QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_host(host)
    , m_iniPath(iniPath)
    , m_to(new QPushButton(tr("To:"), this))
    , m_recipients(new QComboBox(this))
    , m_remark(new QPlainTextEdit(this))
    , m_options(new QPushButton(tr("Options"), this))
    , m_autoComplete(std::make_unique<CAutoCompleteEdit>())
{
    setObjectName(QStringLiteral("2008"));
    m_to->setObjectName(QStringLiteral("2048"));
    m_recipients->setObjectName(QStringLiteral("2047"));
    m_recipients->setEditable(true);
    // The limit also cuts text set by Refresh, not just typing, so a later Commit would store the
    // shortened list.
    m_recipients->lineEdit()->setMaxLength(CRecipientBarModel::MaxRecipients);
    m_recipients->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_remark->setObjectName(QStringLiteral("2033"));
    m_remark->setFixedHeight(m_recipients->sizeHint().height() * 2);
    m_remark->installEventFilter(this);
    m_options->setObjectName(QStringLiteral("2056"));

    // Stretching columns keep the right margins as the bar widens.
    auto *grid = new QGridLayout(this);
    grid->addWidget(m_to, 0, 0);
    grid->addWidget(m_recipients, 0, 1);
    grid->addWidget(m_options, 0, 2);
    grid->addWidget(new QLabel(tr("Remarks:"), this), 1, 0, Qt::AlignTop);
    grid->addWidget(m_remark, 1, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    connect(m_to, &QPushButton::clicked, this, &CRecipientBar::OnButtonContacts);
    connect(m_options, &QPushButton::clicked, this, &CRecipientBar::OnButtonOptions);
    connect(m_remark, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_remark->toPlainText();
        // Setting the cut text fires textChanged again from inside this handler. It ends there:
        // with 5 characters too many, the second call finds exactly MaxRemark, which is not above
        // the limit.
        if (text.size() > CRecipientBarModel::MaxRemark)
            m_remark->setPlainText(text.left(CRecipientBarModel::MaxRemark));
    });
    m_autoComplete->Attach(m_recipients);
    connect(m_autoComplete.get(),
            &CAutoCompleteEdit::sendRequested,
            this,
            &CRecipientBar::sendRequested);
    // The contacts come after the bar is up, as the database may take a moment.
    QTimer::singleShot(0, this, &CRecipientBar::LoadContacts);
}

// Defined here, where CAutoCompleteEdit is a complete type, because the header only declares it
// and unique_ptr needs the full type to delete it.
CRecipientBar::~CRecipientBar() = default;

void CRecipientBar::Refresh()
{
    m_recipients->setEditText(m_model.m_strRecipients);
    m_remark->setPlainText(m_model.m_strRemark);
}

void CRecipientBar::Commit()
{
    m_model.m_strRecipients = m_recipients->currentText();
    m_model.m_strRemark = m_remark->toPlainText();
}

void CRecipientBar::LoadContacts()
{
    m_autoComplete->SetMode(CAutoCompleteCore::ModeToken | CAutoCompleteCore::ModeContains);
    m_autoComplete->SetSeparators(CRecipientBarModel::Separators());
    m_autoComplete->SetCandidates(CRecipientBarModel::ContactCandidates(m_host));
    m_recipients->setFocus();
}

void CRecipientBar::OnButtonContacts()
{
    // Without this Commit, the Refresh below would replace what the user has typed with the
    // model's older texts.
    Commit();
    m_model.OnButtonContacts(m_host);
    Refresh();
}

void CRecipientBar::OnButtonOptions()
{
    Commit();
    // The dialog edits the model's header in place. No Refresh follows, as the bar shows only the
    // recipients and the remark.
    CSendOptionsDlg dialog(&m_model.m_header, m_iniPath, this);
    dialog.exec();
}

bool CRecipientBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_remark && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::SelectAll)) {
            m_remark->selectAll();
            return true;
        }
        // Enter sends; the remark then takes the key as usual.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            QTimer::singleShot(0, this, &CRecipientBar::sendRequested);
    }
    // The base filter returns false, so the key still reaches the remark. The zero timer fires
    // after that, back in the event loop.
    return QWidget::eventFilter(watched, event);
}
