#pragma once

#include "viewer/frame/ViewerFrameController.h"

#include <QString>

// The client as the session's message layer and the program folder reach it.
class CClientLink : public IClientLink
{
public:
    explicit CClientLink(const QString &programFolder);

    HWND FindClientWindow() override;
    bool Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    bool StartClient(const QString &parameters, int showCommand) override;

private:
    QString m_strProgramFolder;
};
