#pragma once

// A fake in-client document for the export and print tests: each fax has its pages; export
// writes one small file (the fax's name and the page count) to the path asked for.
#include "client/app/export/ExportDocument.h"
#include "client/store/FaxRecord.h"

#include <QFile>
#include <QStringList>

#include <map>

struct FakeExportDoc : IExportDocument
{
    struct Fax
    {
        int pages = 0;
        QSize size = QSize(1728, 1000);
        double dpiX = 204, dpiY = 98;
    };
    std::map<const CFaxRecord *, Fax> faxes;
    const CFaxRecord *open = nullptr;
    int current = 0;
    QStringList opened;   // FILE_NAME of each fax opened
    QStringList exported; // paths written

    void OpenFax(CFaxRecord *record) override
    {
        open = record;
        opened << record->m_FileName;
    }
    int PageCount() const override
    {
        const auto it = faxes.find(open);
        return it == faxes.end() ? 0 : it->second.pages;
    }
    int CurrentPage() const override { return current; }
    bool ExportPages(const QString &path) override
    {
        exported << path;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(open ? open->m_FileName.toUtf8() : QByteArray("none"));
        return true;
    }
    bool PageImage(int index, QImage *image, double *dpiX, double *dpiY) override
    {
        const auto it = faxes.find(open);
        if (it == faxes.end() || index < 0 || index >= it->second.pages)
            return false;
        *image = QImage(it->second.size, QImage::Format_RGB32);
        image->fill(Qt::white);
        *dpiX = it->second.dpiX;
        *dpiY = it->second.dpiY;
        return true;
    }
};

inline CFaxRecord MakeRecord(const QString &file, int pages, const QString &phone = QString())
{
    CFaxRecord r;
    r.m_FileName = file;
    r.m_PageTotal = pages;
    r.m_Phone = phone;
    r.m_Sender = QStringLiteral("alice");
    r.m_Receiver = QStringLiteral("bob");
    r.m_DateTime = COleDateTime(2026, 12, 12, 9, 5, 7);
    return r;
}
