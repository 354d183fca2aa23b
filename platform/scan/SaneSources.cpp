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
    return library ? library->CreateSourceManager(chooser) : nullptr;
}

QStringList SaneDocumentSources()
{
    IScanLibrary *const library = Library();
    return library ? library->DocumentSources() : QStringList();
}
