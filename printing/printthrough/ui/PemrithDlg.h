#pragma once

#include <QDialog>

class CPrintThrough;
class CReportCtrl;
class QCheckBox;
class QContextMenuEvent;
class QPushButton;

// "Fax Format Converting": the documents with their status, the merge box, Start and Cancel.
// The work is CPrintThrough's; the dialog shows its rows and hands it the user's Start.
class CPemrithDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CPemrithDlg(CPrintThrough &core, QWidget *parent = nullptr);

    // Fills the list; starts at once (once the window shows) when exactly one document can be
    // handled.
    void OnInitDialog();
    void OnStart();
    void OnCheckOffice();

    CReportCtrl *List() const { return m_list; }
    QCheckBox *MergeBox() const { return m_merge; }
    QPushButton *StartButton() const { return m_start; }

protected:
    // Qt offers no system menu: "About Pemrith" is the window's context menu.
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void ShowAbout();
    void ShowRow(int row);

    CPrintThrough &m_core;
    CReportCtrl *m_list;
    QCheckBox *m_merge;
    QPushButton *m_start;
    QPushButton *m_cancel;
};
