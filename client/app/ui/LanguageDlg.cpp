/*
 * Builds the language drop list from the choice table and leaves both the starting entry and the
 * outcome of OK to the choice object. Cancel closes the dialog without consulting it.
 */
#include "LanguageDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CLanguageDlg::CLanguageDlg(const QString &iniPath,
                           int currentLcid,
                           std::function<void()> restart,
                           QWidget *parent)
    : QDialog(parent)
    , m_choice(iniPath, currentLcid, std::move(restart))
{
    setObjectName(QStringLiteral("193"));
    setWindowTitle(tr("Application Language"));
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("1196"));
    // Entries go in table order, so a position in the list is also an index into the table.
    for (const auto &entry : CLanguageChoice::kTable)
        m_list->addItem(tr(entry.text));
    // Must follow the filling: an empty combo box ignores the index, and the first entry added
    // would then be selected.
    m_list->setCurrentIndex(m_choice.InitialIndex());

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CLanguageDlg::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Please select a language"), this));
    layout->addWidget(m_list);
    layout->addWidget(buttons);
}

void CLanguageDlg::OnOK()
{
    if (m_choice.OnOK(m_list->currentIndex()))
        accept();
}
