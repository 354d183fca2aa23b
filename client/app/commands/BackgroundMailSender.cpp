#include "BackgroundMailSender.h"

#include "common/LogFile.h"

#include <memory>

CBackgroundMailSender::CBackgroundMailSender(IMailSender &inner, IWaitProgress &progress)
    : m_inner(inner)
    , m_calls(progress)
{}

int CBackgroundMailSender::Send(const QString &subject,
                                const QString &note,
                                const std::vector<std::pair<QString, QString>> &files)
{
    // The window's events run during the wait: a second forward (a click before the busy box
    // shows, a posted command) must not start a second helper on top of this one, nor one
    // given up by Cancel that still runs out its bound.
    if (*m_running) {
        WriteLog(nullptr, u"CBackgroundMailSender: a message is still being handed on\r\n");
        return 0;
    }
    *m_running = true;
    // Written by the call's thread; read here only once that call has ended.
    auto result = std::make_shared<int>(0);
    const bool ended
        = m_calls.Run([result, running = m_running, &inner = m_inner, subject, note, files] {
              *result = inner.Send(subject, note, files);
              *running = false;
          });
    return ended ? *result : 0;
}
