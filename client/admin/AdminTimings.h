#pragma once

#include "platform/base/WinTypes.h"

// The periods of the administration dialogs. The initial values are the product's; tests pass
// short ones to the dialog they make.
struct AdminTimings
{
    // The synchronous request's wait for its reply.
    DWORD syncWaitMs = 10000;
    // The plain wait of the reading requests (GET_SVR_INFO, GET_PUB_SMTP_SETTING ...).
    DWORD plainWaitMs = 8000;
    // Timer 888: the first request after the dialog is shown, and the information refresh.
    UINT firstRequestMs = 100;
    UINT refreshMs = 1000;
    // The least wait before a changed network setting is confirmed on the new address.
    UINT networkVerifyMinMs = 6000;
    // How long closing waits for a connection's or the upload's thread.
    DWORD stopBoundMs = 5000;
};
