/*
 * Builds three Qt dialogs around text recognition: one that runs it and shows the text, one for
 * its options, and a notice that the engine is missing. COcrDlg holds just the widgets and a
 * timer; its COcrDialog member decides what happens and gets the dialog as its IOcrView. Clicks on
 * Retry and timeouts go into that logic, which answers through the view's overrides. The options
 * dialog fills its check boxes from the ini file when it opens and writes them back on Apply
 * alone.
 */
#include "OcrDlg.h"

#include "client/app/export/ExportStrings.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// m_logic is the first data member, so it receives *this before the timer is constructed and the
// widget pointers are set. Its constructor may keep the reference but must not call the view.
COcrDlg::COcrDlg(IOcrEngine *engine, COcrDialog::Params params, bool hidden, QWidget *parent)
    : QDialog(parent)
    , m_logic(*this, engine, std::move(params))
{
    setObjectName(QStringLiteral("180"));
    setWindowTitle(tr("OCR text recognition"));
    if (hidden) {
        // Shown for the modal run, never on screen.
        setWindowFlags(windowFlags() | Qt::Tool);
        setAttribute(Qt::WA_DontShowOnScreen);
    }
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("1118"));
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("1117"));
    m_text->setReadOnly(true);
    m_rotate = new QCheckBox(tr("Auto rotate"), this);
    m_rotate->setObjectName(QStringLiteral("1119"));
    m_straighten = new QCheckBox(tr("Auto straighten"), this);
    m_straighten->setObjectName(QStringLiteral("1120"));
    m_cut = new QCheckBox(tr("Cut head and tail"), this);
    m_cut->setObjectName(QStringLiteral("1121"));
    m_retry = new QPushButton(tr("Retry"), this);
    m_retry->setObjectName(QStringLiteral("3"));
    m_autoCloseNote = new QLabel(tr("This window closes by itself when the text is read."), this);
    m_autoCloseNote->setObjectName(QStringLiteral("1124"));
    auto *ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    connect(m_retry, &QPushButton::clicked, this, [this] { m_logic.OnRetry(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // One timeout for each SetTimer: logic that wants another OnTimer has to set the timer again.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_logic.OnTimer(COcrDialog::kTimer); });

    auto *checks = new QHBoxLayout;
    checks->addWidget(m_rotate);
    checks->addWidget(m_straighten);
    checks->addWidget(m_cut);
    checks->addStretch(1);
    checks->addWidget(m_retry);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_autoCloseNote);
    bottom->addStretch(1);
    bottom->addWidget(ok);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_text, 1);
    layout->addLayout(checks);
    layout->addLayout(bottom);
    resize(520, 400);
    // Has to stay last: the view's overrides dereference the widgets made above, and the logic is
    // free to call them from here on.
    m_logic.OnInitDialog();
}

void COcrDlg::SetStatus(const QString &text)
{
    m_status->setText(text);
}

void COcrDlg::SetText(const QString &text)
{
    m_text->setPlainText(text);
}

// The braces fill Checks by position, so this order must follow the order of its members.
IOcrView::Checks COcrDlg::GetChecks() const
{
    return {m_rotate->isChecked(), m_straighten->isChecked(), m_cut->isChecked()};
}

void COcrDlg::SetChecks(const Checks &checks)
{
    m_rotate->setChecked(checks.autoRotate);
    m_straighten->setChecked(checks.autoStraighten);
    m_cut->setChecked(checks.autoCutHeadTail);
}

// OK is left out on purpose of the list, so the dialog can still be closed while the other
// controls are disabled. The casts give the braced list one element type, without which the loop
// would not compile.
void COcrDlg::EnableControls(bool enable)
{
    for (QWidget *w : {static_cast<QWidget *>(m_rotate),
                       static_cast<QWidget *>(m_straighten),
                       static_cast<QWidget *>(m_cut),
                       static_cast<QWidget *>(m_retry)})
        w->setEnabled(enable);
}

void COcrDlg::ShowAutoCloseNote(bool show)
{
    m_autoCloseNote->setVisible(show);
}

// There is one QTimer, so the id is ignored and the timeout reports COcrDialog::kTimer whatever
// was passed. A second call while the timer runs starts the wait afresh instead of adding a
// timeout.
void COcrDlg::SetTimer(UINT, int ms)
{
    m_timer.start(ms);
}

void COcrDlg::KillTimer(UINT)
{
    m_timer.stop();
}

// Ends the modal run; a result other than IDOK counts as rejected.
void COcrDlg::EndDialog(int result)
{
    done(result == IDOK ? QDialog::Accepted : QDialog::Rejected);
}

void COcrDlg::Message(const QString &text)
{
    MessageBox(0, text, QString(), MB_OK | MB_ICONWARNING);
}

COcrOptionsDlg::COcrOptionsDlg(QString iniPath, std::function<void()> testComponent, QWidget *parent)
    : QDialog(parent)
    , m_iniPath(std::move(iniPath))
{
    setObjectName(QStringLiteral("182"));
    setWindowTitle(tr("OCR text recognition options"));
    // QT_TR_NOOP marks the texts for translation but leaves them as they are; tr() in the loop
    // translates them. The index ties each text to its option, here and in OnApply: 0 rotate, 1
    // straighten, 2 cut, 3 remark.
    const char *texts[4]
        = {QT_TR_NOOP("Let the OCR rotate pages"),
           QT_TR_NOOP("Let the OCR straighten pages"),
           QT_TR_NOOP("Cut head and tail of pages before the OCR"),
           QT_TR_NOOP("Recognize every received fax and use the text as its remark")};
    auto *layout = new QVBoxLayout(this);
    for (int i = 0; i < 4; ++i) {
        m_checks[i] = new QCheckBox(tr(texts[i]), this);
        // Gives the names "1119" to "1122" in the order of the texts.
        m_checks[i]->setObjectName(QString::number(1119 + i));
        layout->addWidget(m_checks[i]);
    }
    auto *apply = new QPushButton(tr("Apply"), this);
    apply->setObjectName(QStringLiteral("1046"));
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    const OcrOptions o = OcrOptions::Read(m_iniPath);
    m_checks[0]->setChecked(o.autoRotate);
    m_checks[1]->setChecked(o.autoStraighten);
    m_checks[2]->setChecked(o.autoCutHeadTail);
    m_checks[3]->setChecked(o.autoRemark);
    // Done on opening, so Cancel does not bring the suppression back. It comes before the test so
    // that the test already runs with it cleared.
    OcrOptions::ClearDontAsk(m_iniPath);
    // Calling an empty std::function would throw, so the test is optional.
    if (testComponent)
        testComponent();
}

// Writes the file before accept(), so the caller finds the new values there when exec() returns.
void COcrOptionsDlg::OnApply()
{
    OcrOptions o;
    o.autoRotate = m_checks[0]->isChecked();
    o.autoStraighten = m_checks[1]->isChecked();
    o.autoCutHeadTail = m_checks[2]->isChecked();
    o.autoRemark = m_checks[3]->isChecked();
    o.Write(m_iniPath);
    accept();
}

COcrNotFoundDlg::COcrNotFoundDlg(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("183"));
    setWindowTitle(tr("OCR text recognition"));
    auto *text = new QLabel(LoadString(IDS_OCR_NOT_INSTALLED), this);
    text->setWordWrap(true);
    m_check = new QCheckBox(tr("Don't show me this next time"), this);
    m_check->setObjectName(QStringLiteral("1123"));
    auto *ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_check);
    layout->addWidget(ok, 0, Qt::AlignRight);
    setMinimumWidth(360);
}

// OK, Escape and closing the window all end in done(), so overriding it records the check box for
// each of them, not just for OK.
void COcrNotFoundDlg::done(int result)
{
    m_dontShow = m_check->isChecked();
    QDialog::done(result);
}
