#include "FaxSimProcess.h"
#include "TempFolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QUuid>

FaxSimProcess::~FaxSimProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    if (!m_logPath.isEmpty())
        QFile::remove(m_logPath);
}

bool FaxSimProcess::start(const QStringList &options)
{
    m_logPath
        = QDir::tempPath()
          + QStringLiteral("/faxsim-%1.log").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(BuildBinFolder() + QStringLiteral("orvane-faxsim"),
                    QStringList{QStringLiteral("--port"),
                                QStringLiteral("0"),
                                QStringLiteral("--log"),
                                m_logPath}
                        + options);
    if (!m_process.waitForStarted(10000))
        return false;
    QDeadlineTimer deadline(10000);
    QByteArray out;
    while (!out.contains('\n') && !deadline.hasExpired()) {
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        out += m_process.readAllStandardOutput();
        if (m_process.state() == QProcess::NotRunning)
            break;
    }
    if (!out.startsWith("LISTENING "))
        return false;
    m_basePort = out.mid(10).trimmed().toInt();
    return m_basePort > 0;
}

QString FaxSimProcess::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_basePort);
}

QString FaxSimProcess::log() const
{
    QFile f(m_logPath);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool FaxSimProcess::waitForLog(const QString &text, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (!log().contains(text)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}
