/*
 * Turns a command line into rows of documents and works through them one at a time, blocking the
 * calling thread. Init fills the rows and has to come before Start, which does its run once per
 * object. A merged run gives all paths to the viewer in one hand-off list; otherwise PrintOne
 * picks the viewer, lp or LibreOffice for each supported row by its type. Printed documents pass
 * through PrintJob, which waits for the program to exit and then for the printer side's signal,
 * and leaves the reason for a failure in m_printResult for Start to show.
 */
#include "PrintThrough.h"

#include "PemrithTables.h"

#include "printing/handoff/FaxPrinter.h"
#include "printing/handoff/HandOffList.h"

#include "platform/base/DebugTrace.h"
#include "platform/ui/StringTable.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

CPrintThrough::CPrintThrough(IPrintThroughHost &host, QString installFolder)
    : m_host(host)
    , m_installFolder(std::move(installFolder))
{
    // m_waiting is looked up at each call, not captured, so a window may set or clear it after
    // construction. m_current tells it which row is waiting.
    m_host.SetWhileWaiting([this](DWORD waited, DWORD bound) {
        if (m_waiting)
            m_waiting(m_current, waited, bound);
    });
}

CPrintThrough::~CPrintThrough()
{
    // The callback holds this object's address and the host outlives the object, so it has to go
    // before the members do.
    m_host.SetWhileWaiting(nullptr);
}

// The folder is joined without a separator, so it must already end in '/'. "/opt/fax/" gives sudo
// /opt/fax/Kelmark install, while "/opt/my fax/" gives sudo '/opt/my fax/Kelmark' install.
QString CPrintThrough::InstallCommand(const QString &installFolder)
{
    const QString program = installFolder + QStringLiteral("Kelmark");
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+,:@%=-]+$"));
    if (plain.match(program).hasMatch())
        return QStringLiteral("sudo ") + program + QStringLiteral(" install");
    QString quoted = program;
    // Nothing can be escaped inside single quotes in a shell, so each quote closes the string,
    // adds an escaped quote and opens it again: it's becomes it'\''s.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return QStringLiteral("sudo '") + quoted + QStringLiteral("' install");
}

QString CPrintThrough::ViewerPath() const
{
    return m_installFolder + QStringLiteral("Lintrel");
}

bool CPrintThrough::Init(const QString &commandLine)
{
    m_rows.clear();
    m_entries = 0;
    QStringList documents;
    if (!commandLine.isEmpty() && commandLine.contains(u'.')) {
        if (commandLine.contains(QLatin1String(CHandOffList::FaxListPrefix))) {
            const CHandOffList::Contents list = CHandOffList::ReadAndDelete(commandLine);
            documents = list.documents;
            // Taken from the list file as it stands; a single document path leaves it at 0.
            m_entries = list.entries;
        } else {
            documents.append(commandLine);
        }
    }
    // Starts true only when there are documents, then the loop ANDs in each row: two pictures keep
    // it true, a picture and a PDF make it false.
    m_mergeFlag = !documents.isEmpty();
    for (const QString &path : documents) {
        Row row;
        row.path = path;
        row.type = DocumentType(path);
        row.supported = row.type != DocType::Unsupported;
        row.status = LoadString(row.supported ? IdsSupported : IdsNotSupported);
        DebugTrace(qUtf8Printable(QStringLiteral("strFilename %1,%2\r\n").arg(path).arg(row.type)));
        m_mergeFlag = m_mergeFlag && IsImageType(row.type);
        m_rows.append(row);
    }
    return !m_rows.isEmpty();
}

int CPrintThrough::SupportedCount() const
{
    int count = 0;
    for (const Row &row : m_rows)
        count += row.supported ? 1 : 0;
    return count;
}

DWORD CPrintThrough::RowTextColor(int row) const
{
    if (row < 0 || row >= m_rows.size() || m_rows[row].supported)
        return DWORD(-1);
    return UnsupportedTextColor;
}

void CPrintThrough::SetStatus(int row, UINT id)
{
    SetStatus(row, LoadString(id));
}

void CPrintThrough::SetStatus(int row, const QString &text)
{
    // The text is stored before the callback runs, because the window reads it back through
    // Rows(). The row index is not checked here, so callers must pass a valid one.
    m_rows[row].status = text;
    if (m_rowChanged)
        m_rowChanged(row);
}

bool CPrintThrough::Start(bool merge)
{
    // A second call reports success without touching the rows, so nothing is sent twice.
    if (m_started || m_rows.isEmpty())
        return true;
    m_started = true;
    // From here the flag holds the user's choice, not what Init found: two pictures with the box
    // unticked go to the viewer one by one. The merged branch takes every row without looking at
    // its type, so `merge` may be true only when all are pictures.
    m_mergeFlag = merge;
    if (m_mergeFlag) {
        // One list of every picture: the viewer makes them one fax.
        QStringList paths;
        for (const Row &row : m_rows)
            paths.append(row.path);
        // Success means the viewer was started with the list; what it does with the pictures is
        // not waited for.
        if (OpenInViewer(paths) == Outcome::Done)
            return true;
        for (int i = 0; i < m_rows.size(); ++i)
            SetStatus(i, IdsFailed);
        return false;
    }
    bool allWell = true;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].path.isEmpty() || !m_rows[i].supported)
            continue;
        SetStatus(i, IdsProcessing);
        m_current = i;
        // Cleared for each row, so that a failure before the printer side answers does not show
        // the reason of an earlier document.
        m_printResult = 0;
        switch (PrintOne(m_rows[i])) {
        case Outcome::Done:
            SetStatus(i, IdsDone);
            break;
        case Outcome::Failed:
        case Outcome::NotStarted:
            // Only results in this range have a text of their own: 3 loads string 101203. A 0 (no
            // answer was read) or UnknownPrintResult (-1) falls outside and shows the plain
            // "Failed".
            if (m_printResult >= int(PrintResult::NoFolder)
                && m_printResult <= int(PrintResult::Password)) {
                SetStatus(i,
                          LoadString(IdsFailed) + QStringLiteral(": ")
                              + LoadString(IdsResultFirst + UINT(m_printResult)));
            } else {
                SetStatus(i, IdsFailed);
            }
            allWell = false;
            break;
        case Outcome::TimedOut:
            SetStatus(i, IdsTimedOut);
            allWell = false;
            break;
        }
    }
    return allWell;
}

CPrintThrough::Outcome CPrintThrough::PrintOne(const Row &row)
{
    // Pictures go to the viewer and need no print queue, so they are handled before the check for
    // the fax printer.
    if (IsImageType(row.type))
        return OpenInViewer({row.path});
    // Printing programs get the absolute path: one that began with '-' would be an option.
    const QString file = QFileInfo(row.path).absoluteFilePath();
    const QString queue = QString::fromLatin1(FaxPrinterQueue);
    if ((row.type == DocType::Pdf || IsOfficeType(row.type)) && !FaxPrinterInstalled()) {
        // Said once for the run, with what to do about it: the installer of the folder the
        // programs were installed in (the package's, or a lasting copy's), never that of a
        // data folder or of a throwaway folder of links.
        if (!m_noPrinterShown)
            m_host.ShowMessage(LoadString(IdsNoFaxPrinter) + QStringLiteral("\n\n    ")
                               + InstallCommand(m_installFolder));
        // Later documents still ask for the queue and fail the same way, but without another
        // message.
        m_noPrinterShown = true;
        return Outcome::Failed;
    }
    if (row.type == DocType::Pdf) {
        // CUPS prints PDF itself.
        const QString lp = m_host.FindProgram(QStringLiteral("lp"));
        if (lp.isEmpty())
            return Outcome::Failed;
        const Outcome outcome = PrintJob(lp, {QStringLiteral("-d"), queue, file}, LpTimeoutMs);
        // Only the office branch has a message for a program that did not start; for lp it is an
        // ordinary failure.
        return outcome == Outcome::NotStarted ? Outcome::Failed : outcome;
    }
    if (IsOfficeType(row.type)) {
        const UINT message = row.type == DocType::Sheet    ? IdsNoSpreadsheet
                             : row.type == DocType::Slides ? IdsNoPresentation
                                                           : IdsNoWordProcessor;
        const QString office = m_host.FindProgram(QStringLiteral("soffice"));
        // A missing soffice and one that was found but would not start end in the same outcome, so
        // both show the message chosen above for the document's type.
        const Outcome outcome = office.isEmpty() ? Outcome::NotStarted
                                                 : PrintJob(office,
                                                            {QStringLiteral("--headless"),
                                                             QStringLiteral("--norestore"),
                                                             QStringLiteral("-pt"),
                                                             queue,
                                                             file},
                                                            OfficeTimeoutMs);
        if (outcome != Outcome::NotStarted)
            return outcome;
        m_host.ShowMessage(LoadString(message));
        return Outcome::Failed;
    }
    return Outcome::Failed;
}

bool CPrintThrough::FaxPrinterInstalled()
{
    const QString lpstat = m_host.FindProgram(QStringLiteral("lpstat"));
    if (lpstat.isEmpty())
        return true; // nothing to ask: printing says how it went
    // Only a non-zero exit counts as "no printer". If lpstat hangs or does not start, the answer
    // is unknown and printing goes ahead.
    return m_host.Run(lpstat,
                      {QStringLiteral("-p"), QString::fromLatin1(FaxPrinterQueue)},
                      LpstatTimeoutMs)
           != IPrintThroughHost::RunResult::Failed;
}

// The two waits have separate bounds, one after the other: an lp job may take up to LpTimeoutMs to
// exit and then up to PrintDoneWaitMs for the signal.
CPrintThrough::Outcome CPrintThrough::PrintJob(const QString &program,
                                               const QStringList &arguments,
                                               DWORD timeout)
{
    // A signal left from an earlier job must not count for this one; the event is held from
    // here on, so the printer side's signal for this job cannot be missed.
    m_host.ResetPrintDone();
    switch (m_host.Run(program, arguments, timeout)) {
    case IPrintThroughHost::RunResult::Done:
        break;
    case IPrintThroughHost::RunResult::TimedOut:
        return Outcome::TimedOut;
    case IPrintThroughHost::RunResult::NotStarted:
        return Outcome::NotStarted;
    case IPrintThroughHost::RunResult::Failed:
        return Outcome::Failed;
    }
    // An exit code of 0 says only that the program finished, not that the fax printer has handled
    // the job, so the signal is still needed.
    if (!m_host.WaitPrintDone(PrintDoneWaitMs))
        return Outcome::TimedOut;
    // The printer side took the job; whether it made a fax of it is its answer.
    m_printResult = m_host.PrintResult();
    return m_printResult == int(PrintResult::Done) ? Outcome::Done : Outcome::Failed;
}

CPrintThrough::Outcome CPrintThrough::OpenInViewer(const QStringList &paths)
{
    const QString list = CHandOffList::Write(CHandOffList::ViewListPrefix, paths);
    if (list.isEmpty())
        return Outcome::Failed;
    if (!m_host.StartViewer(ViewerPath(), list)) {
        // No viewer is there to take the list, so it is removed here; after a successful start it
        // is left in place for the viewer.
        QFile::remove(list);
        return Outcome::Failed;
    }
    return Outcome::Done;
}
