#pragma once

#include "OcrEngine.h"

#include <QImage>

#include <memory>

// What libOrvaneOcr (tesseract and Leptonica) gives the programs, which load it at the first
// OCR command (platform/kernel/LibraryLoader.h): CreateOcrEngine and StraightenPage reach
// their implementations here.
class IOcrLibrary
{
public:
    virtual ~IOcrLibrary() = default;
    virtual std::unique_ptr<IOcrEngine> CreateEngine() = 0;
    virtual QImage StraightenPage(const QImage &page) = 0;
};

// The library's one export: its interface, which lives as long as the process.
extern "C" IOcrLibrary *OrvaneOcrLibrary();
