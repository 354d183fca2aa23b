#pragma once

#include "platform/scan/SourceManager.h"

#include <QStringList>

#include <memory>

// The source manager over SANE (CSaneSourceManager) as the programs reach it: it lives in
// libOrvaneScan, which they load at the first scan, so that a start loads neither it nor SANE.

// A new manager with the chooser as its selection dialog (see CSaneSourceManager); null when
// libOrvaneScan or a library it needs cannot be loaded, after the chooser was shown the empty
// list of sources (so that the user learns that no scanner can be used); the caller sees a
// source manager that would not open.
std::unique_ptr<ISourceManager> CreateSaneSourceManager(ISourceChooser *chooser);

// CSaneSourceManager::DocumentSources(); empty without libOrvaneScan.
QStringList SaneDocumentSources();
