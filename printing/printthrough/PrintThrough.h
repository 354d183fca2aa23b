#pragma once

#include "PrintThroughServices.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// The print-through program's work without its window: the documents of the command line, a
// row per document with its status, and the run that hands pictures to the viewer and prints
// the other documents to the fax printer (PDF through CUPS's lp, office documents through
// LibreOffice), waiting for the printer side to take each job.
class CPrintThrough
{
public:
    // String ids of the statuses and messages.
    static constexpr UINT IdsProcessing = 102;
    static constexpr UINT IdsDone = 103;
    static constexpr UINT IdsSupported = 104;
    static constexpr UINT IdsNotSupported = 105;
    static constexpr UINT IdsFailed = 108;
    static constexpr UINT IdsTimedOut = 109;
    static constexpr UINT IdsNoWordProcessor = 115;
    static constexpr UINT IdsNoSpreadsheet = 116;
    static constexpr UINT IdsNoPresentation = 117;
    // Why the printer side failed a job, by PrintResult (1-6); the row shows "Failed: <why>".
    static constexpr UINT IdsResultFirst = 101200;
    static constexpr UINT IdsNoFaxPrinter = 101601;

    // The text colour of a row that cannot be handled, RGB(165,165,165) as 0x00BBGGRR.
    static constexpr DWORD UnsupportedTextColor = 0x00A5A5A5;

    // Bounds of the printing programs; LibreOffice may take its time to start.
    static constexpr DWORD LpTimeoutMs = 30000;
    static constexpr DWORD OfficeTimeoutMs = 120000;
    static constexpr DWORD LpstatTimeoutMs = 10000;

    struct Row
    {
        QString path;
        int type = -1;
        QString status;
        bool supported = false;
    };

    // installFolder: where the viewer (and the printer's installer) lie, ending in '/'.
    CPrintThrough(IPrintThroughHost &host, QString installFolder);
    ~CPrintThrough();
    CPrintThrough(const CPrintThrough &) = delete;
    CPrintThrough &operator=(const CPrintThrough &) = delete;

    // Takes the documents of the command line: a list file when the line holds "faxfilelist"
    // (read and deleted), else the line as one document path; a line without '.' gives none.
    // False when there is no document (the window closes at once).
    bool Init(const QString &commandLine);

    const QVector<Row> &Rows() const { return m_rows; }
    int Entries() const { return m_entries; }
    int SupportedCount() const;
    // Exactly one document can be handled: the run starts without the user.
    bool StartsAtOnce() const { return SupportedCount() == 1; }
    // Every document is a picture: they can be merged into one fax.
    bool MergeFlag() const { return m_mergeFlag; }
    // The "Merge to a single file" box shows (ticked) for two or more pictures.
    bool ShowsMergeBox() const { return m_mergeFlag && m_rows.size() >= 2; }
    // The text colour of a row (-1: the list's default).
    DWORD RowTextColor(int row) const;

    // The run: once only. `merge` is the box's state. True when every document handled ended
    // well (the window then closes); otherwise the rows show what failed.
    bool Start(bool merge);
    bool Started() const { return m_started; }

    // Called whenever a row's status changes, so that the window shows it before the next
    // (blocking) step.
    std::function<void(int row)> m_rowChanged;
    // Called a few times a second while a step waits (the printing program, the printer
    // side): the row, the time waited and the bound.
    std::function<void(int row, DWORD waited, DWORD bound)> m_waiting;

    QString ViewerPath() const;
    // The command that puts the fax printer in place from `installFolder` (ends in '/'),
    // quoted for a shell where the path needs it.
    static QString InstallCommand(const QString &installFolder);

private:
    enum class Outcome { Done, Failed, TimedOut, NotStarted };

    void SetStatus(int row, UINT id);
    void SetStatus(int row, const QString &text);
    Outcome PrintOne(const Row &row);
    Outcome OpenInViewer(const QStringList &paths);
    Outcome PrintJob(const QString &program, const QStringList &arguments, DWORD timeout);
    // False only when CUPS says the fax printer's queue is not there (lpstat found and asked).
    bool FaxPrinterInstalled();

    IPrintThroughHost &m_host;
    QString m_installFolder;
    QVector<Row> m_rows;
    int m_entries = 0;
    bool m_mergeFlag = false;
    bool m_started = false;
    // The printer side's reason for the last failed job (PrintResult), 0 when none.
    int m_printResult = 0;
    bool m_noPrinterShown = false;
    // The row being worked on.
    int m_current = -1;
};
