#pragma once

#include <QString>

// The libraries that only some commands need (OCR, HTTP, scanning, ImageMagick's decoders)
// are not linked by the programs: each is loaded from the install folder at the first call
// that needs it, so that a start loads neither them nor what they depend on. Such a library
// exports one function, extern "C", that returns its interface: an object of the library
// that lives as long as the process. Nothing else of the library is resolved by its callers.

// The path of one of the system's libraries: in the folder that holds this process's copy of
// the platform library (the install folder when installed or run from the build's bin/ folder;
// the build's bin/ folder also for the tests' programs, which live elsewhere).
QString SystemLibraryPath(const char *fileName);

// Loads the library once per process (later calls find it loaded) and returns the address of
// its exported function `entry`; null, with the reason in *error, when the library, one of the
// libraries it needs or the function is missing.
void *LoadSystemLibraryEntry(const char *fileName, const char *entry, QString *error);

// The interface the library's function `entry` (Interface *entry()) returns; null with the
// reason in *error when the library cannot be loaded.
template<class Interface>
Interface *LoadSystemLibrary(const char *fileName, const char *entry, QString *error)
{
    using Entry = Interface *();
    void *const address = LoadSystemLibraryEntry(fileName, entry, error);
    return address ? reinterpret_cast<Entry *>(address)() : nullptr;
}
