/*
 * Hands an address to the desktop: Open completes it as typed input and refuses invalid ones,
 * while OpenFallback starts xdg-open without waiting for it.
 */
#include "viewer/controls/DesktopUrlOpener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

bool CDesktopUrlOpener::Open(const QString &url)
{
    const QUrl parsed = QUrl::fromUserInput(url);
    return parsed.isValid() && QDesktopServices::openUrl(parsed);
}

bool CDesktopUrlOpener::OpenFallback(const QString &url)
{
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url});
}
