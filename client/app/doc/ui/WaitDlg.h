#pragma once

#include <QDialog>

class QLabel;

// A modeless note while a long step runs: the caller sets the text, shows the dialog and
// closes it when the work is done.
class CWaitDlg : public QDialog
{
public:
    static constexpr int IDD = 181;
    static constexpr int IDC_TEXT = 1062;

    explicit CWaitDlg(QWidget *parent = nullptr);

    void SetText(const QString &text);
    QString Text() const;
    // Shows it modeless, centred on its parent (or the screen), and paints it at once.
    void ShowCentred();

private:
    QLabel *m_text;
};
