#pragma once

#include "viewer/frame/ViewerFrameController.h"

#include <QString>

// The client as the session's message layer and the install folder reach it.
class CClientLink : public IClientLink
{
public:
    explicit CClientLink(const QString &installFolder);

    HWND FindClientWindow() override;
    bool Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    bool StartClient(const QString &parameters, int showCommand) override;

private:
    QString m_strInstallFolder;
};
