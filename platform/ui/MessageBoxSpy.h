#pragma once

#include "platform/ui/MessageBox.h"

#include <QMutex>

#include <deque>
#include <vector>

// The test double of the message-box service: installed for its lifetime, it records every box
// and answers from a script (then with the default answer, IDOK unless set).
class CMessageBoxSpy
{
public:
    struct Call
    {
        HWND owner;
        QString text;
        QString caption;
        UINT flags;
        bool onGuiThread;
    };

    CMessageBoxSpy();
    ~CMessageBoxSpy();
    CMessageBoxSpy(const CMessageBoxSpy &) = delete;
    CMessageBoxSpy &operator=(const CMessageBoxSpy &) = delete;

    void QueueAnswer(int answer);
    void SetDefaultAnswer(int answer);
    std::vector<Call> Calls() const;
    size_t Count() const;

private:
    int Answer(HWND owner, const QString &text, const QString &caption, UINT flags);

    mutable QMutex m_lock;
    std::vector<Call> m_calls;
    std::deque<int> m_script;
    int m_defaultAnswer = IDOK;
};
