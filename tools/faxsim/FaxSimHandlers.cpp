#include "FaxSimSession.h"

// Each service's handler, in its own file; a service without one only keeps the connection
// alive after the login.
void ServeRecvFax(FaxSimSession &session);

namespace {

struct Entry
{
    const char *service;
    FaxSimHandler handler;
};

constexpr Entry kHandlers[] = {
    {"", nullptr},
    {"ORVANE_RECV_FAX", ServeRecvFax},
};

} // namespace

FaxSimHandler FindFaxSimHandler(const QString &service)
{
    for (const Entry &e : kHandlers) {
        if (e.handler && service == QLatin1String(e.service))
            return e.handler;
    }
    return nullptr;
}
