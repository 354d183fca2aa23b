/*
 * Answers message boxes in tests without showing them: while the object lives, the installed
 * handler passes each box to Answer, which logs it and picks the reply. A mutex covers the log,
 * the script and the default answer.
 */
#include "MessageBoxSpy.h"

#include "platform/ui/GuiThread.h"

CMessageBoxSpy::CMessageBoxSpy()
{
    SetMessageBoxHandler(
        [this](HWND owner, const QString &text, const QString &caption, UINT flags) {
            return Answer(owner, text, caption, flags);
        });
}

CMessageBoxSpy::~CMessageBoxSpy()
{
    // The handler holds this, so it must be gone before the members are.
    SetMessageBoxHandler({});
}

void CMessageBoxSpy::QueueAnswer(int answer)
{
    QMutexLocker locker(&m_lock);
    m_script.push_back(answer);
}

void CMessageBoxSpy::SetDefaultAnswer(int answer)
{
    QMutexLocker locker(&m_lock);
    m_defaultAnswer = answer;
}

std::vector<CMessageBoxSpy::Call> CMessageBoxSpy::Calls() const
{
    QMutexLocker locker(&m_lock);
    return m_calls;
}

size_t CMessageBoxSpy::Count() const
{
    QMutexLocker locker(&m_lock);
    return m_calls.size();
}

int CMessageBoxSpy::Answer(HWND owner, const QString &text, const QString &caption, UINT flags)
{
    QMutexLocker locker(&m_lock);
    // Taken while the handler runs, so a box that a worker queued to the GUI thread is logged as
    // true.
    m_calls.push_back({owner, text, caption, flags, IsGuiThread()});
    if (m_script.empty())
        return m_defaultAnswer;
    const int answer = m_script.front();
    m_script.pop_front();
    return answer;
}
