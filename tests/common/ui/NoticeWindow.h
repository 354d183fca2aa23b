#pragma once

#include "platform/messages/MessageWindow.h"

#include <QWidget>

#include <tuple>
#include <vector>

// A parent window with a handle that records the messages it is sent.
class NoticeWindow : public QWidget, public CMessageWindow
{
public:
    NoticeWindow() { CreateHandle(false, this); }
    ~NoticeWindow() override { DestroyHandle(); }

    std::vector<std::tuple<UINT, WPARAM, LPARAM>> received;

protected:
    LRESULT WindowProc(MSG &msg) override
    {
        received.emplace_back(msg.message, msg.wParam, msg.lParam);
        return 0;
    }
};
