#pragma once

#include "viewer/frame/ViewerFrameController.h"

#include "signatures/Twain.h"

class CLintrelApp;

// The frame's scanning over the acquisition client: the user chooses a source, the scan runs
// from the scan settings' document source (ScanOptions/ScanSource, when the scanner offers it)
// in grey or colour (ScanOptions/ScanSrcColor) at 200 dpi with the brightness and contrast of
// the options file, and each picture becomes a new last page as it comes (every sheet of a
// document feeder, one after the other). A scan-mode viewer whose source choice is cancelled
// closes; one that got a source becomes a fax to send.
class CFrameScanner : public CTwain, public IFrameScanner
{
public:
    static constexpr double kScanResolution = 200;

    CFrameScanner(CLintrelApp &app,
                  lintrel::IMainFrameUi &ui,
                  IClientLink &link,
                  SourceManagerLoader loader);
    ~CFrameScanner() override;

    void SetDocument(IFrameDocument *document) { m_pDoc = document; }

    void OnScan() override;
    bool ProcessEvent(MSG &msg) override { return CTwain::ProcessEvent(msg); }
    void OnTwainDone() override;
    void Shutdown() override;

protected:
    BOOL NegotiateCapabilities() override;
    void OnNativeImage(const QImage &dib) override;
    void OnError(int code) override;

private:
    bool AskContinue(const QString &text);

    CLintrelApp &m_app;
    lintrel::IMainFrameUi &m_ui;
    IClientLink &m_link;
    IFrameDocument *m_pDoc = nullptr;
};
