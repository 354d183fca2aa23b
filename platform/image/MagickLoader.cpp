/*
 * Loads the library at the first call and keeps the outcome, so a failure is not retried.
 */
#include "MagickLibrary.h"

#include "platform/kernel/LibraryLoader.h"

IMagickLibrary *MagickLibrary(QString *error)
{
    static QString reason;
    static IMagickLibrary *const library
        = LoadSystemLibrary<IMagickLibrary>("libOrvaneMagick.so", "OrvaneMagickLibrary", &reason);
    if (!library && error)
        *error = reason;
    return library;
}
