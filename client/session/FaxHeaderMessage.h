#pragma once

#include "platform/base/WinTypes.h"

// A fax header for the owner of a connection thread: lParam a FAX_HEADER payload (dates in
// local time) or 0; wParam says which connection and why. The send-fax connection, the receive
// connection's status reports and the command connection all post it.
constexpr UINT WM_FAX_HEADER = WM_USER + 505;
