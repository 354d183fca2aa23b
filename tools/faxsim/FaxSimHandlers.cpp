#include "FaxSimSession.h"

// Each service's handler, in its own file; a service without one only keeps the connection
// alive after the login.
void ServeSendFax(FaxSimSession &session);  // FaxSimSendFax.cpp
void ServeAdmin(FaxSimSession &session);    // FaxSimAdmin.cpp
void ServeCommands(FaxSimSession &session); // FaxSimCommands.cpp
void ServeRecvFax(FaxSimSession &session);  // FaxSimReceive.cpp
void ServeVoice(FaxSimSession &session);    // FaxSimVoice.cpp

namespace {

struct Entry
{
    const char *service;
    FaxSimHandler handler;
};

constexpr Entry kHandlers[] = {
    {"", nullptr},
    {"ORVANE_SEND_FAX", &ServeSendFax},
    {"ORVANE_ADMIN", &ServeAdmin},
    {"ORVANE_CMD", &ServeCommands},
    {"ORVANE_RECV_FAX", &ServeRecvFax},
    {"ORVANE_VOICE", &ServeVoice},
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
