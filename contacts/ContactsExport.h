#pragma once

#include <QtGlobal>

// libContacts builds with hidden visibility: only what carries CONTACTS_EXPORT is part of its
// interface, the classes and functions that the client, the viewer, the tests and the fuzz
// targets call. The library defines CONTACTS_LIBRARY while it is built.
#if defined(CONTACTS_LIBRARY)
#define CONTACTS_EXPORT Q_DECL_EXPORT
#else
#define CONTACTS_EXPORT Q_DECL_IMPORT
#endif
