#pragma once

#include "viewer/core/ui/LintrelUiHost.h"

#include <memory>

namespace lintrel {
class CMainFrame;
}

// The viewer's user interface with its real main frame.
class CFrameUiHost : public CLintrelUiHost
{
public:
    CFrameUiHost(const QString &installFolder, const QString &programFolder);
    ~CFrameUiHost() override;

    IViewerFrame *CreateMainFrame(CLintrelApp &app) override;
    lintrel::CMainFrame *Frame() const { return m_frame.get(); }
    // Closes the main frame; before the application it refers to goes.
    void DestroyFrame();

private:
    std::unique_ptr<lintrel::CMainFrame> m_frame;
};
