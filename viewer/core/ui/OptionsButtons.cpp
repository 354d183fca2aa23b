/*
 * Adds the shared OK, Cancel and Default row to an option dialog and connects it.
 */
#include "OptionsButtons.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

void AddOptionsButtons(QDialog &dialog, QBoxLayout &layout, std::function<void()> toDefaults)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // The reset role triggers neither accepted nor rejected, so Default leaves the dialog open.
    QPushButton *defaults = buttons->addButton(QDialog::tr("Default"), QDialogButtonBox::ResetRole);
    defaults->setObjectName(QStringLiteral("1103"));
    layout.addWidget(buttons);
    // QDialog::accept is virtual, so a dialog that overrides it to save its options is reached
    // through this connection too.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(defaults, &QPushButton::clicked, &dialog, std::move(toDefaults));
}
