#pragma once

#include "printing/printthrough/PrintThroughServices.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// Records what the print-through program asks of its outside world and answers as told. The
// calls are kept in one log, in order ("reset", "run <program> <args>", "wait <ms>", "viewer
// <list>", "message <text>").
class FakePrintThroughHost : public IPrintThroughHost
{
public:
    RunResult Run(const QString &program, const QStringList &arguments, DWORD milliseconds) override
    {
        m_log.append(
            QStringLiteral("run %1 %2 (%3)").arg(program, arguments.join(u' ')).arg(milliseconds));
        return m_runResult;
    }
    QString FindProgram(const QString &name) override { return m_found.value(name); }
    bool StartViewer(const QString &viewer, const QString &listFile) override
    {
        m_log.append(QStringLiteral("viewer %1").arg(viewer));
        m_viewerLists.append(listFile);
        return m_viewerStarts;
    }
    void ResetPrintDone() override { m_log.append(QStringLiteral("reset")); }
    bool WaitPrintDone(DWORD milliseconds) override
    {
        m_log.append(QStringLiteral("wait %1").arg(milliseconds));
        return m_printDoneComes;
    }
    void ShowMessage(const QString &text) override
    {
        m_log.append(QStringLiteral("message %1").arg(text));
    }

    QHash<QString, QString> m_found{{QStringLiteral("lp"), QStringLiteral("/usr/bin/lp")}};
    RunResult m_runResult = RunResult::Done;
    bool m_viewerStarts = true;
    bool m_printDoneComes = true;
    QStringList m_log;
    QStringList m_viewerLists;
};
