#pragma once

#include <QWidget>

class CAutoCompleteEdit;
class CRecipientBarModel;
class IRecipientBarHost;
class QComboBox;
class QPlainTextEdit;
class QPushButton;

// The recipient bar above the page: "To:" (the recipient picker), the recipients with their
// autocomplete, the remark and "Options". A thin window over CRecipientBarModel; the frame's
// logic owns the model and tells the bar when to show it (Refresh) and to take the controls'
// texts (Commit).
class CRecipientBar : public QWidget
{
    Q_OBJECT
public:
    CRecipientBar(CRecipientBarModel &model,
                  IRecipientBarHost &host,
                  const QString &iniPath,
                  QWidget *parent = nullptr);
    ~CRecipientBar() override;

    void Refresh();
    void Commit();
    // The contacts of the logged-in account as candidates (posted once the bar is up).
    void LoadContacts();
    void OnButtonContacts();
    void OnButtonOptions();

    QComboBox *Recipients() const { return m_recipients; }
    QPlainTextEdit *Remark() const { return m_remark; }
    CAutoCompleteEdit *AutoComplete() const { return m_autoComplete.get(); }

signals:
    // Enter in the recipients (nothing to complete) or in the remark.
    void sendRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CRecipientBarModel &m_model;
    IRecipientBarHost &m_host;
    QString m_iniPath;
    QPushButton *m_to;
    QComboBox *m_recipients;
    QPlainTextEdit *m_remark;
    QPushButton *m_options;
    std::unique_ptr<CAutoCompleteEdit> m_autoComplete;
};
