#pragma once

#include <QString>

// The caller of the last incoming-call toast that was clicked: its number and name, which the
// next address-book dialog takes to open that contact or pre-fill a new one. Process-wide;
// safe from any thread.
class CCallerStrings
{
public:
    static void Set(const QString &number, const QString &name);
    // Hands both over and empties them, so that a later address book opens plainly.
    static void Take(QString *number, QString *name);
};
