#pragma once

#include "SourceManager.h"

#include <QStringList>

#include <memory>

// What libOrvaneScan (the source manager over SANE) gives the programs, which load it at the
// first scan (platform/kernel/LibraryLoader.h): CreateSaneSourceManager and
// SaneDocumentSources (SaneSources.h) reach their implementations here.
class IScanLibrary
{
public:
    virtual ~IScanLibrary() = default;
    virtual std::unique_ptr<ISourceManager> CreateSourceManager(ISourceChooser *chooser) = 0;
    virtual QStringList DocumentSources() = 0;
};

// The library's one export: its interface, which lives as long as the process.
extern "C" IScanLibrary *OrvaneScanLibrary();
