/*
 * Lays out four read-only fields, three in one row and the remarks beneath, and fills them
 * together from one CFaxInfoText. ShowFax() replaces the four texts, so an empty one clears what
 * the previous fax left.
 */
#include "FaxInfoBar.h"

#include "viewer/frame/FaxInfoText.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

QLineEdit *MakeField(const char *id, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(id));
    edit->setReadOnly(true);
    return edit;
}

} // namespace

CFaxInfoBar::CFaxInfoBar(QWidget *parent)
    : QWidget(parent)
    , m_from(MakeField("2040", this))
    , m_to(MakeField("2020", this))
    , m_time(MakeField("2086", this))
    , m_remark(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("2005"));
    m_remark->setObjectName(QStringLiteral("2033"));
    m_remark->setReadOnly(true);
    // Twice the height of a line edit: with a hint of 24 the remarks get 48, and longer ones
    // scroll.
    m_remark->setFixedHeight(m_from->sizeHint().height() * 2);
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("From:"), this), 0, 0);
    grid->addWidget(m_from, 0, 1);
    grid->addWidget(new QLabel(tr("To:"), this), 0, 2);
    grid->addWidget(m_to, 0, 3);
    grid->addWidget(new QLabel(tr("Time:"), this), 0, 4);
    grid->addWidget(m_time, 0, 5);
    grid->addWidget(new QLabel(tr("Remarks:"), this), 1, 0, Qt::AlignTop);
    // Spans columns 1 to 5, so the remarks reach from the From field to the end of Time.
    grid->addWidget(m_remark, 1, 1, 1, 5);
    // Spare width is shared 2:2:1 among From, To and Time; the label columns take none.
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 2);
    grid->setColumnStretch(5, 1);
}

void CFaxInfoBar::ShowFax(const CFaxInfoText &text)
{
    m_from->setText(text.m_strFrom);
    m_to->setText(text.m_strTo);
    m_time->setText(text.m_strTime);
    m_remark->setPlainText(text.m_strRemark);
}
