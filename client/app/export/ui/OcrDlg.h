#pragma once

#include "client/app/export/OcrDialog.h"

#include <QDialog>
#include <QTimer>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// "OCR text recognition": reads a fax page file and shows its text. Hidden, it never appears
// on screen (it still runs modally, so the caller waits for the text); with auto close it ends
// by itself once the text is read.
class COcrDlg : public QDialog, public IOcrView
{
public:
    COcrDlg(IOcrEngine *engine, COcrDialog::Params params, bool hidden, QWidget *parent = nullptr);

    COcrDialog &Logic() { return m_logic; }
    QString Text() const { return m_logic.Text(); }

    // IOcrView
    void SetStatus(const QString &text) override;
    void SetText(const QString &text) override;
    Checks GetChecks() const override;
    void SetChecks(const Checks &checks) override;
    void EnableControls(bool enable) override;
    void ShowAutoCloseNote(bool show) override;
    void SetTimer(UINT id, int ms) override;
    void KillTimer(UINT id) override;
    void EndDialog(int result) override;
    void Message(const QString &text) override;

private:
    COcrDialog m_logic;
    QTimer m_timer;
    QLabel *m_status = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QCheckBox *m_rotate = nullptr;
    QCheckBox *m_straighten = nullptr;
    QCheckBox *m_cut = nullptr;
    QPushButton *m_retry = nullptr;
    QLabel *m_autoCloseNote = nullptr;
};

// "OCR text recognition options": the four "OcrOptions" switches. Opening it forgets "don't
// show me this next time" and tests the engine again, so that a missing engine is reported.
class COcrOptionsDlg : public QDialog
{
public:
    COcrOptionsDlg(QString iniPath, std::function<void()> testComponent, QWidget *parent = nullptr);
    void OnApply();

private:
    QString m_iniPath;
    QCheckBox *m_checks[4] = {};
};

// The OCR engine is missing: the explanation, and "Don't show me this next time".
class COcrNotFoundDlg : public QDialog
{
public:
    explicit COcrNotFoundDlg(QWidget *parent = nullptr);
    // The check as it was when the dialog closed.
    bool DontShowAgain() const { return m_dontShow; }
    void done(int result) override;

private:
    QCheckBox *m_check = nullptr;
    bool m_dontShow = false;
};
