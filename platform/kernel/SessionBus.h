#pragma once

#include <QByteArray>

// The user's D-Bus session bus, as Qt is about to meet it. Qt's accessibility bridge, its tray
// icon and its themes reach for the session bus on the GUI thread, and libdbus waits there:
// without an address it starts a bus of its own through X11 (a forked "dbus-launch" that can
// hang for good), and a bus that takes the connection but never answers holds the window as
// long as libdbus cares to wait. So the bus is tried once, bounded, at the start of main,
// before the application object, and a bus that does not answer is replaced by an address
// where nothing listens: every later use then fails at once and the program goes on without.
class CSessionBus
{
public:
    // Below a file, so that nothing can ever listen there.
    static constexpr char kNowhere[] = "unix:path=/dev/null/no-session-bus";

    // The addresses libdbus would try, in its order: DBUS_SESSION_BUS_ADDRESS when set, else
    // the runtime folder's "bus" socket, else "autolaunch:".
    static QByteArray Address(const QByteArray &environmentAddress, const QByteArray &runtimeFolder);
    // True when one address (no ';' list) greets a D-Bus client within timeoutMs: a unix
    // socket ("path=", "abstract=" or "runtime=yes") whose daemon answers the authentication
    // line. "autolaunch:" never counts; other transports (tcp) are taken as they are.
    static bool Answers(const QByteArray &address, const QByteArray &runtimeFolder, int timeoutMs);
    // Sets DBUS_SESSION_BUS_ADDRESS to the first address that answers, or to kNowhere when
    // none does within timeoutMs in all, and returns what it set.
    static QByteArray Settle(int timeoutMs = 1000);
};
