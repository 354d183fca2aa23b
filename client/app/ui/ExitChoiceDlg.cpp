/*
 * Asks whether to minimize or exit and leaves the answer in two public members. Each button
 * records its choice through Choose() and accepts; the check box is read when the dialog finishes,
 * whichever way that happens.
 */
#include "ExitChoiceDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

CExitChoiceDlg::CExitChoiceDlg(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("1190"));
    setWindowTitle(tr("Exit Orvane client"));
    auto *text = new QLabel(tr("You will miss new fax notification if Orvane client is closed. "
                               "Do you want to close it? "),
                            this);
    text->setWordWrap(true);
    auto *minimize = new QPushButton(tr("Minimize to taskbar"), this);
    minimize->setObjectName(QStringLiteral("1197"));
    // As the default button, Enter takes the choice that keeps the client running.
    minimize->setDefault(true);
    auto *exit = new QPushButton(tr("Exit Orvane client"), this);
    exit->setObjectName(QStringLiteral("1196"));
    m_remember = new QCheckBox(tr("Remember my choice"), this);
    m_remember->setObjectName(QStringLiteral("1191"));
    connect(minimize, &QPushButton::clicked, this, [this] { Choose(2); });
    connect(exit, &QPushButton::clicked, this, [this] { Choose(1); });
    // The check box counts whenever the dialog closes; the caller stores nothing for choice 0.
    connect(this, &QDialog::finished, this, [this] { m_bRemember = m_remember->isChecked(); });

    auto *grid = new QGridLayout(this);
    grid->addWidget(text, 0, 0, 1, 2);
    grid->addWidget(minimize, 1, 0);
    grid->addWidget(exit, 1, 1);
    grid->addWidget(m_remember, 2, 0, 1, 2);
}

// Both buttons end in Accepted, so the dialog's result code cannot tell them apart: the caller
// must read m_nChoice. It is set before accept() so that it is already valid for handlers of the
// closing signals.
void CExitChoiceDlg::Choose(int choice)
{
    m_nChoice = choice;
    accept();
}
