#include "PrintThroughHost.h"

#include "printing/handoff/FaxPrinter.h"

#include "platform/kernel/ChildProcess.h"
#include "platform/kernel/RuntimeFolder.h"
#include "platform/ui/MessageBox.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

QString ResultFile()
{
    return QFile::decodeName(KernelObjectPath(QString::fromLatin1(PrintResultFileName), ""));
}

} // namespace

IPrintThroughHost::RunResult CPrintThroughHost::Run(const QString &program,
                                                    const QStringList &arguments,
                                                    DWORD milliseconds)
{
    ChildProcess child;
    if (!child.Start(program, arguments, SW_HIDE))
        return RunResult::NotStarted;
    if (!WaitInSlices([&child](DWORD slice) { return child.Wait(slice) == WAIT_OBJECT_0; },
                      milliseconds)) {
        // A printing program that hangs past its bound is given up; what it spooled is CUPS's.
        child.Kill();
        return RunResult::TimedOut;
    }
    return child.ExitCode() == 0 ? RunResult::Done : RunResult::Failed;
}

QString CPrintThroughHost::FindProgram(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

bool CPrintThroughHost::StartViewer(const QString &viewer, const QString &listFile)
{
    ChildProcess child;
    return child.StartRaw(viewer, listFile, SW_HIDE);
}

void CPrintThroughHost::ResetPrintDone()
{
    // Held from the first job to the end, so that the printer side finds it open.
    if (!m_printDone.IsOpen())
        m_printDone.Create(QString::fromLatin1(PrintDoneEventName));
    m_printDone.Reset();
    // The outcome of an earlier job must not stand for this one.
    QFile::remove(ResultFile());
}

bool CPrintThroughHost::WaitPrintDone(DWORD milliseconds)
{
    return WaitInSlices([this](DWORD slice) { return m_printDone.Wait(slice) == WAIT_OBJECT_0; },
                        milliseconds);
}

bool CPrintThroughHost::WaitInSlices(const std::function<bool(DWORD slice)> &done, DWORD bound)
{
    constexpr DWORD kSliceMs = 100;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const DWORD waited = DWORD(clock.elapsed());
        const DWORD left = waited < bound ? bound - waited : 0;
        if (done(std::min(kSliceMs, left)))
            return true;
        if (left <= kSliceMs)
            return false;
        if (m_whileWaiting)
            m_whileWaiting(DWORD(clock.elapsed()), bound);
    }
}

int CPrintThroughHost::PrintResult()
{
    // An outcome that cannot be read (the printer side could not write it) is no success.
    QFile file(ResultFile());
    if (!file.open(QIODevice::ReadOnly))
        return UnknownPrintResult;
    bool number = false;
    const int result = file.read(16).trimmed().toInt(&number);
    file.remove();
    return number ? result : UnknownPrintResult;
}

void CPrintThroughHost::ShowMessage(const QString &text)
{
    // The office messages come without icon and with the platform's caption.
    MessageBox(0, text, QString(), MB_OK);
}
