#pragma once

#include "signatures/CropTracker.h"
#include "signatures/ScanSignDlgController.h"
#include "signatures/VessikExport.h"

#include "platform/messages/MessageWindow.h"

#include <QDialog>

#include <memory>

class CIconButton;
class CScanPictureFrame;
class CThemeHelper;
class CSourceChooserDlg;
class QLabel;
class QPushButton;

// "Scan Signature": scans a signature written on paper and lets the user crop and turn it.
// Run with DoModal; on IDOK TakeImage gives the two-coloured picture. The dialog is also a
// window of the message layer: the scanner's notices reach it there, and every message goes
// to the acquisition first.
class VESSIK_EXPORT CScanSignDlg : public QDialog, public CMessageWindow, public IScanSignDlgUi
{
public:
    // loader: the source manager; by default the one over SANE with this system's selection
    // dialog (tests give a scripted one).
    explicit CScanSignDlg(QWidget *parent = nullptr,
                          CTwain::SourceManagerLoader loader = CTwain::SourceManagerLoader());
    ~CScanSignDlg() override;

    int DoModal();
    std::unique_ptr<CxImage> TakeImage() { return m_ctl->TakeImage(); }
    CScanSignDlgController &Controller() { return *m_ctl; }

    HWND Window() const override { return m_hWnd; }
    void UpdateControls() override;
    void PostTransferDone() override;
    void Repaint() override;

    // The turn icons (6017 left, 6018 right).
    static QImage RotateIcon(bool left);

protected:
    LRESULT WindowProc(MSG &msg) override;
    void done(int result) override;

private:
    void onOK();

    std::unique_ptr<CSourceChooserDlg> m_chooser;
    std::unique_ptr<CThemeHelper> m_theme;
    std::unique_ptr<CScanSignDlgController> m_ctl;
    CScanPictureFrame *m_frame;
    QLabel *m_wait;
    QPushButton *m_scan;
    QPushButton *m_crop;
    CIconButton *m_left;
    CIconButton *m_right;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
