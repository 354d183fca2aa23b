#pragma once

#include "viewer/frame/SendOptionsModel.h"

#include "viewer/controls/HelpTip.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QSpinBox;
class QTimeEdit;

// "Fax Options": edits the send parameters of the fax in place on OK, and keeps them as the
// defaults when "Save to default" is checked. Cancel changes nothing.
class CSendOptionsDlg : public QDialog
{
    Q_OBJECT
public:
    // help: the balloon tip of the dialog; a tooltip window of its own when null.
    CSendOptionsDlg(FAX_HEADER *header,
                    const QString &iniPath,
                    QWidget *parent = nullptr,
                    std::unique_ptr<IHelpTip> help = nullptr);
    ~CSendOptionsDlg() override;

    CSendOptionsModel &Model() { return m_model; }
    IHelpTip *HelpTip() const { return m_help.get(); }
    void accept() override;

private:
    void ShowModel();
    void TakeModel();
    void UpdateEnabled();

    FAX_HEADER *m_header;
    QString m_iniPath;
    CSendOptionsModel m_model;
    std::unique_ptr<IHelpTip> m_help;
    QComboBox *m_priority;
    QComboBox *m_quality;
    QCheckBox *m_disableHeader;
    QCheckBox *m_disablePrefix;
    QCheckBox *m_start;
    QDateEdit *m_startDate;
    QTimeEdit *m_startTime;
    QCheckBox *m_cancel;
    QDateEdit *m_cancelDate;
    QTimeEdit *m_cancelTime;
    QCheckBox *m_window;
    QTimeEdit *m_windowFrom;
    QTimeEdit *m_windowTo;
    QSpinBox *m_retry;
    QSpinBox *m_interval;
    QCheckBox *m_saveDefault;
    QCheckBox *m_signature;
    QComboBox *m_signatureList;
};
