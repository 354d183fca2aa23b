#pragma once

#include "platform/base/WinTypes.h"

#include <QDialog>

class CPrintThrough;
class CReportCtrl;
class QCheckBox;
class QContextMenuEvent;
class QProgressBar;
class QPushButton;

// "Fax Format Converting": the documents with their status, the merge box, Start and Cancel.
// The work is CPrintThrough's; the dialog shows its rows and hands it the user's Start.
class CPemrithDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CPemrithDlg(CPrintThrough &core, QWidget *parent = nullptr);
    ~CPemrithDlg() override;

    // Fills the list; starts at once (once the window shows) when exactly one document can be
    // handled.
    void OnInitDialog();
    void OnStart();
    void OnCheckOffice();

    CReportCtrl *List() const { return m_list; }
    QCheckBox *MergeBox() const { return m_merge; }
    QPushButton *StartButton() const { return m_start; }
    // How long the step under way has waited, of its bound; shown only while a step waits.
    QProgressBar *WaitBar() const { return m_wait; }

protected:
    // Qt offers no system menu: "About Pemrith" is the window's context menu.
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void ShowAbout();
    void ShowRow(int row);
    // A step waits: the bar shows how long, and the window paints (input waits for the end).
    void ShowWaiting(DWORD waited, DWORD bound);

    CPrintThrough &m_core;
    CReportCtrl *m_list;
    QCheckBox *m_merge;
    QPushButton *m_start;
    QPushButton *m_cancel;
    QProgressBar *m_wait;
};
