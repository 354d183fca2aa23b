#pragma once

#include <QtGlobal>

// libVessik builds with hidden visibility: only what carries VESSIK_EXPORT is part of its
// interface, the classes and functions that the client, the viewer, the tests and the fuzz
// targets call. The library defines VESSIK_LIBRARY while it is built.
#if defined(VESSIK_LIBRARY)
#define VESSIK_EXPORT Q_DECL_EXPORT
#else
#define VESSIK_EXPORT Q_DECL_IMPORT
#endif
