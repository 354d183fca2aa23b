/*
 * Turns the selected faxes into files at a path the user picks. SaveAs and SaveToShare differ in
 * what they offer the save dialog; both pass its answer to Run, which settles the target names and
 * calls WriteDocument for each. Pages are read from the one shared document, not from a record, so
 * what gets written depends on which fax is open at that moment.
 */
#include "FaxExport.h"

#include "client/app/export/ExportDocument.h"
#include "client/app/export/ExportStrings.h"
#include "client/app/send/SentFaxExport.h"
#include "client/store/FaxRecord.h"
#include "platform/ui/StringTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

CFaxExport::CFaxExport(IFaxExportUi &ui, IExportDocument &doc, PdfConverter toPdf)
    : m_ui(ui)
    , m_doc(doc)
    , m_toPdf(std::move(toPdf))
{}

QString CFaxExport::TimeAndPartyName(const CFaxRecord &r)
{
    QString from, to;
    if (!r.m_Phone.isEmpty()) {
        from = r.m_Sender;
        to = r.m_Phone;
    } else {
        from = r.m_Cid.isEmpty() ? r.m_Sender : r.m_Cid;
        to = r.m_Receiver;
    }
    // Zero-padded fields make names sort by time: 5 March 2024, 09:07:02 gives
    // "20240305090702_From_". The parties are joined outside the format string, so a percent sign
    // in them stays plain text.
    const COleDateTime &t = r.m_DateTime;
    return QString::asprintf("%04d%02d%02d%02d%02d%02d_From_",
                             t.GetYear(),
                             t.GetMonth(),
                             t.GetDay(),
                             t.GetHour(),
                             t.GetMinute(),
                             t.GetSecond())
           + SafeNamePart(from) + QStringLiteral("_To_") + SafeNamePart(to);
}

QString CFaxExport::ShareFolder(const QString &serverAddress)
{
    QString host = serverAddress;
    // "host:port" (one colon; an IPv6 address has more and stays whole).
    if (host.count(QLatin1Char(':')) == 1)
        host = host.section(QLatin1Char(':'), 0, 0);
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.endsWith(QLatin1Char('/')))
        runtime += QLatin1Char('/');
    return runtime
           + QStringLiteral("gvfs/smb-share:server=%1,share=faxshare/")
                 .arg(SafeNameComponent(host.toLower()));
}

void CFaxExport::WriteDocument(const QString &target)
{
    // Without pages nothing is written and no message is shown.
    if (m_doc.PageCount() < 1)
        return;
    if (!target.right(4).toLower().endsWith(QLatin1String(".pdf"))) {
        m_doc.ExportPages(target);
        return;
    }
    // The four characters cut are the ".pdf" just tested for: "/out/a.pdf" gives
    // "/out/a_CvrtTemp.tif".
    const QString temp = target.left(target.size() - 4) + QStringLiteral("_CvrtTemp.tif");
    // The converter runs only after the TIFF was written, and an empty converter counts as a
    // failure. Both temporary files are removed whichever way this ends.
    const bool ok = m_doc.ExportPages(temp) && m_toPdf && m_toPdf(temp, target);
    QFile::remove(temp);
    QFile::remove(temp + QStringLiteral(".ffd"));
    if (!ok) {
        // No half-written PDF is left to look like the export.
        QFile::remove(target);
        m_ui.Message(QStringLiteral("CvrtTiff2Pdf Error"));
    }
}

void CFaxExport::Run(const std::vector<CFaxRecord *> &selected, const QString &path)
{
    if (path.isEmpty())
        return;
    // A single fax is not opened here: the pages written are those of the document already open.
    if (selected.size() == 1) {
        WriteDocument(path);
        return;
    }
    // Both cuts count on a dot and three letters at the end: "/out/march.pdf" gives the folder
    // "/out/march" and the extension "pdf".
    const QString folder = path.left(path.size() - 4);
    const QString ext = path.right(3);
    // A folder that cannot be made makes every save into it fail, silently.
    QDir().mkpath(folder);
    for (CFaxRecord *record : selected) {
        // Two faxes of the same second and parties get the same name: the later one takes a
        // number instead of overwriting the earlier.
        const QString base = folder + QLatin1Char('/') + TimeAndPartyName(*record);
        // PNG and JPEG are written one file per page, "<name>_P01.png" first.
        const bool perPage = ext.compare(QLatin1String("png"), Qt::CaseInsensitive) == 0
                             || ext.compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0;
        const auto taken = [&](const QString &stem) {
            return QFileInfo::exists(stem + QLatin1Char('.') + ext)
                   || (perPage && QFileInfo::exists(stem + QStringLiteral("_P01.") + ext));
        };
        QString stem = base;
        // Numbering starts at 2: with "X.tif" and "X_2.tif" present, the next fax becomes
        // "X_3.tif".
        for (int n = 2; taken(stem); ++n)
            stem = base + QStringLiteral("_%1").arg(n);
        const QString target = stem + QLatin1Char('.') + ext;
        // Must come before WriteDocument, which would otherwise write the previous fax under this
        // name.
        m_doc.OpenFax(record);
        WriteDocument(target);
    }
}

void CFaxExport::SaveAs(const std::vector<CFaxRecord *> &selected)
{
    if (selected.empty())
        return;
    Run(selected, m_ui.SaveFileName(QString(), QString(), QString()));
}

void CFaxExport::SaveToShare(const std::vector<CFaxRecord *> &selected, const QString &shareFolder)
{
    if (selected.empty())
        return;
    // Several faxes get no suggested name, because the name chosen then becomes their folder.
    const QString name = selected.size() == 1 ? TimeAndPartyName(*selected.front()) : QString();
    const QString folder = QFileInfo(shareFolder).isDir() ? shareFolder : QString();
    Run(selected, m_ui.SaveFileName(folder, name, LoadString(IDS_FAX_SHARE)));
}
