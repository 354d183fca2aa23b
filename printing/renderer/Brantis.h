#pragma once

// The C interface of the fax printer's renderer (libBrantis.so). The printer side (the CUPS
// backend) creates a document per job, adds the page images one by one and closes it; the
// renderer writes one multi-page G4 fax TIFF. Paths and names are UTF-8; the string block
// holds UTF-16. Every function may be called from any thread, one document per caller.

#include <stdint.h>

#if defined(BRANTIS_BUILD)
#define BRANTIS_EXPORT __attribute__((visibility("default")))
#else
#define BRANTIS_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// A document; 0 is none. Handles are never addresses: an unknown one is refused.
typedef intptr_t BRANTIS_HANDLE;

BRANTIS_EXPORT BRANTIS_HANDLE CreateDocument(int jobId);
// Nonzero when the page was loaded (by its extension) and added.
BRANTIS_EXPORT int AddPage(BRANTIS_HANDLE document, const char *path);
// The same for a picture in memory; its format is found from its content.
BRANTIS_EXPORT int AddPageFromBuf(BRANTIS_HANDLE document,
                                  const unsigned char *buffer,
                                  unsigned length);
// Writes the document to `outputPath` (NULL or "": the string block's path, else the user's
// default output, which then goes to the client's viewer) and frees it. Nonzero when the file
// was written; 0 for an unknown handle (NULL, -1, closed) or when it could not be written.
BRANTIS_EXPORT int CloseDocument(BRANTIS_HANDLE document, const char *outputPath);

// The string-block operations (8192 bytes, at most 4094 UTF-16 units). Create returns a
// nonzero token that keeps the block alive until CloseGlobalMemString; 0 for a text of 4095
// units or more or a block that cannot be made. Load copies the string with its terminator
// when it fits into *size units; otherwise it sets *size to the units needed and returns 0.
BRANTIS_EXPORT intptr_t CreateGlobalMemString(const char *name, const char16_t *text);
BRANTIS_EXPORT void CloseGlobalMemString(intptr_t block);
BRANTIS_EXPORT int LoadGlobalMemString(const char *name, char16_t *buffer, unsigned *size);

#ifdef __cplusplus
}
#endif
