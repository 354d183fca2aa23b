/*
 * Edits the rotation options: whether a wide picture is turned, and whether to ask again. The
 * constructor builds the fields and fills them from the ini file, and done reads them back and
 * saves. There is no Default button, so the fields are filled just once. The ini object is held by
 * reference and must outlive the dialog.
 */
#include "RotateOptionsDlg.h"

#include "common/IniFile.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

CRotateOptionsDlg::CRotateOptionsDlg(CIniFile &ini, QWidget *parent)
    : QDialog(parent)
    , m_ini(ini)
{
    setObjectName(QStringLiteral("188"));
    setWindowTitle(tr("Fax Image Rotate"));
    auto *layout = new QVBoxLayout(this);
    auto *group
        = new QGroupBox(tr("If the image is horizontal and its width exceeds  fax standard"), this);
    auto *groupLayout = new QVBoxLayout(group);
    m_rotate = new QRadioButton(tr("Roate the image automatically to fit the page size."), group);
    m_rotate->setObjectName(QStringLiteral("1105"));
    m_keep = new QRadioButton(tr("Keep the image's original direction."), group);
    m_keep->setObjectName(QStringLiteral("1106"));
    groupLayout->addWidget(m_rotate);
    groupLayout->addWidget(m_keep);
    layout->addWidget(group);
    m_noPrompt = new QCheckBox(tr("Save the settings. Don't ask me again."), this);
    m_noPrompt->setObjectName(QStringLiteral("1104"));
    layout->addWidget(m_noPrompt);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The widgets exist by now; the two lines below set them from the loaded options.
    m_options.Load(m_ini);
    (m_options.m_bRotate ? m_rotate : m_keep)->setChecked(true);
    m_noPrompt->setChecked(m_options.m_bNoPrompt);
}

void CRotateOptionsDlg::done(int result)
{
    // Runs for OK, Cancel and the close box alike, since QDialog sends accept and reject through
    // done. Options() therefore returns what the fields showed at closing, whatever the result
    // code.
    m_options.m_bRotate = m_rotate->isChecked();
    m_options.m_bNoPrompt = m_noPrompt->isChecked();
    m_options.Save(m_ini);
    QDialog::done(result);
}
