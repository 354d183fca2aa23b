#include "SaneSources.h"

#include "ScanLibrary.h"

#include "platform/kernel/LibraryLoader.h"

namespace {

// libOrvaneScan, loaded at the first call; null when it cannot be.
IScanLibrary *Library()
{
    static IScanLibrary *const library
        = LoadSystemLibrary<IScanLibrary>("libOrvaneScan.so", "OrvaneScanLibrary", nullptr);
    return library;
}

} // namespace

std::unique_ptr<ISourceManager> CreateSaneSourceManager(ISourceChooser *chooser)
{
    IScanLibrary *const library = Library();
    if (library)
        return library->CreateSourceManager(chooser);
    // Without the library there is nothing to scan with: the chooser tells the user that no
    // source was found, as it does for a machine without scanners.
    if (chooser)
        chooser->Choose({}, QString());
    return nullptr;
}

QStringList SaneDocumentSources()
{
    IScanLibrary *const library = Library();
    return library ? library->DocumentSources() : QStringList();
}
