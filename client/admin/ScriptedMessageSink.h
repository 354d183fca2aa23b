#pragma once

#include "client/admin/AdminMessageSink.h"
#include "client/admin/ScriptedWaitProgress.h"

#include <deque>
#include <vector>

// A message-box sink for tests: records every box and answers from a script, then with the
// default answer (IDOK unless set). Its waits for the server are CScriptedWaitProgress.
class CScriptedMessageSink : public IAdminMessageSink
{
public:
    struct Box
    {
        QString text;
        QString caption;
        UINT flags = 0;
    };

    int Show(const QString &text, const QString &caption, UINT flags) override
    {
        m_boxes.push_back({text, caption, flags});
        if (m_script.empty())
            return m_default;
        const int answer = m_script.front();
        m_script.pop_front();
        return answer;
    }

    IWaitProgress &Progress() override { return m_progress; }
    CScriptedWaitProgress &Waits() { return m_progress; }

    void QueueAnswer(int answer) { m_script.push_back(answer); }
    void SetDefaultAnswer(int answer) { m_default = answer; }
    const std::vector<Box> &Boxes() const { return m_boxes; }
    void Clear() { m_boxes.clear(); }

private:
    std::vector<Box> m_boxes;
    std::deque<int> m_script;
    int m_default = IDOK;
    CScriptedWaitProgress m_progress;
};
