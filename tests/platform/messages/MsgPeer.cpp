// The other process of the cross-process message tests.
//   msg_peer <report-to hwnd> <user-data word>
// Creates one top-level window with the given user-data word and prints "READY <hwnd>"; what
// the window answers: platform/messages/EchoPeerWindow.h.
#include "platform/messages/EchoPeerWindow.h"

#include <QByteArray>
#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    return CEchoPeerWindow::Run(HWND(QByteArray(argv[1]).toInt()),
                                LONG(QByteArray(argv[2]).toLongLong()));
}
