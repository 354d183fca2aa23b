/*
 * Finds the client's top-level window by its marker, posts messages to windows, and starts the
 * client program from the install folder, which is also passed as the last argument of the start
 * call. The folder must end with a separator, because the program name is appended directly.
 */
#include "ClientLink.h"

#include "platform/kernel/ChildProcess.h"
#include "platform/messages/Messages.h"

CClientLink::CClientLink(const QString &installFolder)
    : m_strInstallFolder(installFolder)
{}

HWND CClientLink::FindClientWindow()
{
    const HWND client = FindTopLevelWindow(ClientMarker);
    return client && IsWindow(client) ? client : 0;
}

bool CClientLink::Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostMessage(window, message, wParam, lParam);
}

bool CClientLink::StartClient(const QString &parameters, int showCommand)
{
    ChildProcess client;
    return client.StartRaw(m_strInstallFolder + QStringLiteral("Dunmere"),
                           parameters,
                           showCommand,
                           m_strInstallFolder);
}
