#pragma once

#include "viewer/doc/DocHost.h"

#include "viewer/core/ui/LintrelPageHost.h"

class CLintrelApp;

// The application's and the client's half of the document's host, over the running viewer:
// folders and mode, the pages' services, the client's user block, the signature
// library's pick dialog, starting the client and posting to it. The main frame derives from it
// and adds its own half (bars, panes, title, recipients).
class CLintrelDocAppHost : public IDocHost
{
public:
    // The client's main window carries this user-data word.
    static constexpr LONG kClientUserData = LONG(0xFAFA00FC);

    explicit CLintrelDocAppHost(CLintrelApp &app);

    QString InstallFolder() const override;
    QString ProgramFolder() const override;
    int ViewerMode() const override;
    void SetViewerMode(int mode) override;
    IPageHost *PageHost() override { return &m_pageHost; }
    UserBlock ReadUserBlock(QString *name) override;
    bool PickSignature(const QString &account, std::unique_ptr<CxImage> *image) override;
    bool StartClient(const QString &parameters, int showCommand) override;
    void SetPendingClientAction(const QString &action) override;
    bool PostToClient(UINT message, WPARAM wParam, LPARAM lParam) override;
    void EndPrintedContent() override;

protected:
    CLintrelApp &m_app;

private:
    CLintrelPageHost m_pageHost;
};
