#pragma once

#include "client/session/DiscoverySettings.h"
#include "platform/base/WinTypes.h"

#include <QDialog>

#include <memory>

class CFindSvrThread;
class CFoundServerModel;
class QPushButton;
class QTreeView;

// The nearby-servers dialog (222): lists every server that answers on the LAN, refreshed while
// it is open, and gives back the one chosen. The list is 1213; OK is enabled only while a row is
// selected. The search starts 500 ms after the dialog opens, on its own thread.
class CNearbySvrDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CNearbySvrDlg(QWidget *parent = nullptr,
                           DiscoverySettings settings = DefaultDiscoverySettings());
    ~CNearbySvrDlg() override;

    // Runs the dialog modally: IDOK or IDCANCEL.
    int DoModal();

    // The chosen row, once the dialog ended with OK.
    QString m_strSvrId;
    QString m_strSvrAddr;
    QString m_strSvrName;

    // The window handle the search's message boxes are owned by.
    void SetHandle(HWND hWnd) { m_hWnd = hWnd; }

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void StartSearch();
    void StopSearch();
    void UpdateOk();

    DiscoverySettings m_settings;
    HWND m_hWnd = 0;
    CFoundServerModel *m_model = nullptr;
    QTreeView *m_list = nullptr;
    QPushButton *m_ok = nullptr;
    std::unique_ptr<CFindSvrThread> m_thread;
    bool m_timerStarted = false;
};
