/*
 * Shows one plain-text editor with Refresh and Apply buttons and hands both clicks to a CAdvParam
 * object. That object reaches the editor through SetText and GetText, so the editor holds the
 * dialog's only copy of the text.
 */
#include "AdvParamDlg.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CAdvParamDlg::CAdvParamDlg(QWidget *parent,
                           IAdminTransfers &transfers,
                           QString programFolder,
                           std::function<bool()> offline,
                           AdminTimings timings)
    : CAdminDialogBase(parent)
{
    setObjectName(QStringLiteral("192"));
    setWindowTitle(tr("Advanced Variables Settings"));
    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QString::number(kEditor));
    // Without wrapping, a long line stays on one row and scrolls sideways, so it can't be mistaken
    // for two lines.
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *refresh = new QPushButton(tr("Refresh"), this);
    refresh->setObjectName(QString::number(kRefresh));
    auto *apply = new QPushButton(tr("Apply"), this);
    apply->setObjectName(QString::number(kApply));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(refresh);
    buttons->addWidget(apply);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_editor, 1);
    layout->addLayout(buttons);
    resize(520, 420);
    // Built after the editor, because SetText and GetText use m_editor unchecked and it is null
    // until then.
    m_logic = std::make_unique<CAdvParam>(*this,
                                          *this,
                                          transfers,
                                          std::move(programFolder),
                                          std::move(offline),
                                          timings);
    connect(refresh, &QPushButton::clicked, this, [this] { m_logic->OnRefresh(); });
    connect(apply, &QPushButton::clicked, this, [this] { m_logic->OnApply(); });
}

CAdvParamDlg::~CAdvParamDlg()
{
    // This body runs before the members are destroyed, so the handle goes while m_logic still
    // exists.
    DestroyHandle();
}

void CAdvParamDlg::SetText(const QString &text)
{
    m_editor->setPlainText(text);
}

QString CAdvParamDlg::GetText() const
{
    return m_editor->toPlainText();
}
