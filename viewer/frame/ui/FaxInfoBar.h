#pragma once

#include <QWidget>

struct CFaxInfoText;
class QLineEdit;
class QPlainTextEdit;

// The read-only bar above a viewed fax: From, To, Time and Remarks.
class CFaxInfoBar : public QWidget
{
    Q_OBJECT
public:
    explicit CFaxInfoBar(QWidget *parent = nullptr);

    void ShowFax(const CFaxInfoText &text);

    QLineEdit *From() const { return m_from; }
    QLineEdit *To() const { return m_to; }
    QLineEdit *Time() const { return m_time; }
    QPlainTextEdit *Remark() const { return m_remark; }

private:
    QLineEdit *m_from;
    QLineEdit *m_to;
    QLineEdit *m_time;
    QPlainTextEdit *m_remark;
};
