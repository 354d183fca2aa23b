/*
 * Forwards OCR calls to a library loaded on demand, with a fallback for each when it cannot be
 * loaded.
 */
#include "OcrEngine.h"

#include "OcrLibrary.h"
#include "PageStraightener.h"

#include "platform/kernel/LibraryLoader.h"

namespace {

// libOrvaneOcr, loaded at the first call; null when it cannot be.
IOcrLibrary *Library()
{
    // Tried once per process: a failed load stays null for later calls too.
    static IOcrLibrary *const library
        = LoadSystemLibrary<IOcrLibrary>("libOrvaneOcr.so", "OrvaneOcrLibrary", nullptr);
    return library;
}

} // namespace

std::unique_ptr<IOcrEngine> CreateOcrEngine()
{
    IOcrLibrary *const library = Library();
    return library ? library->CreateEngine() : nullptr;
}

QImage StraightenPage(const QImage &page)
{
    IOcrLibrary *const library = Library();
    return library ? library->StraightenPage(page) : page;
}
