/*
 * Hands out the linked-in library's interface directly; the error text stays untouched.
 */
#include "MagickLibrary.h"

IMagickLibrary *MagickLibrary(QString *)
{
    return OrvaneMagickLibrary();
}
