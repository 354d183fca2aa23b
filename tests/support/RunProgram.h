#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Runs a program to its end (bounded); its exit code, -1 when it did not run or end. `output`
// gets what it wrote to standard output and standard error.
inline int RunProgram(const QString &program,
                      const QStringList &arguments,
                      const QProcessEnvironment &env,
                      QByteArray *output = nullptr,
                      int milliseconds = 60000)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(milliseconds)) {
        process.kill();
        process.waitForFinished(5000);
        if (output)
            *output = process.readAll();
        return -1;
    }
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
