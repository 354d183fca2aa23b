/*
 * Asks the X server for the lock indicators by name. ReadLockKeys finds the application's display
 * and hands it to ReadLockKeysOf, which does the asking.
 */
#include "LockKeyState.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>

std::optional<LockKeys> ReadLockKeys()
{
    if (!qGuiApp)
        return std::nullopt;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display())
        return std::nullopt;
    return ReadLockKeysOf(x11->display());
}

std::optional<LockKeys> ReadLockKeysOf(_XDisplay *display)
{
    if (!display)
        return std::nullopt;
    // By name, not by bit: the server numbers its indicators as its keyboard map has them.
    int found = 0;
    const auto lit = [&](const char *name) {
        // True asks for an existing atom only: a name the server does not know gives None and is
        // not looked up.
        const Atom atom = XInternAtom(display, name, True);
        Bool on = False;
        if (atom != None
            && XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr) == True)
            ++found;
        return on == True;
    };
    LockKeys keys;
    keys.caps = lit("Caps Lock");
    keys.num = lit("Num Lock");
    keys.scroll = lit("Scroll Lock");
    // One indicator found is enough; a missing one reads as off.
    if (found == 0)
        return std::nullopt;
    return keys;
}
