// orvane-faxsim: a stand-in for the fax server on 127.0.0.1, for tests and for trying the client.
//
//   orvane-faxsim [--port BASE] [--account NAME:STORED[:PERMISSION[:EXT]]]... [--accounts FILE]
//                 [--bind-address ADDR] [--server-id HEX] [--verify TEXT] [--swver TEXT]
//                 [--service-name NAME]
//                 [--bind ADDR|ADDR ({SELF}: this one)] [--ping-ms MS] [--silent] [--no-verdict]
//                 [--before-greeting TEXT] [--script FILE] [--log FILE]
//                 [--discovery PROBE[:REPLY]] [--server-name NAME]
//                 [--upload-dir DIR] [--task-id FIRST]
//                 [--files DIR] [--cmd-delay TEXT:MS]... [--cmd-split MS] [--cmd-file-len N]
//                 [--recv-commands FILE] [--send-status STATUS] [--server-busy LINES]
//                 [--voice-wave FILE] [--voice-datagram BYTES] [--voice-pace-ms MS] [--voice-close]
//
// BASE is the login port (3001 by default; 0 picks a free one) on ADDR (127.0.0.1 by default);
// the other services and the discovery socket listen there too, at the same distances as on
// the server. Once every port is bound it prints "LISTENING BASE" on
// stdout. With --discovery it also answers LAN discovery probes for any server or for its own
// identifier on UDP port PROBE, sending the answer to port REPLY (5077) of the prober. The
// command service answers every command from a state kept for the run (accounts from the
// account table, settings as last set); DOWN_FILE and UP_FILE use the folder DIR. It ends
// on SIGINT, SIGTERM or when stdin closes. --recv-commands lists what the receive-fax service
// pushes (see FaxSimReceive.cpp). The voice service streams the samples of --voice-wave to the
// client's UDP port after its login (see FaxSimVoice.cpp). Every send-status poll reports
// --send-status (6 by default); GET_SERVER_BUSY reports --server-busy sending lines (0, the
// default: the request is refused).
#include "FaxSimServer.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

const char kUsage[]
    = "Usage:\n"
      "  orvane-faxsim [--port BASE] [--account NAME:STORED[:PERMISSION[:EXT]]]...\n"
      "                [--accounts FILE] [--bind-address ADDR] [--server-id HEX]\n"
      "                [--verify TEXT] [--swver TEXT] [--service-name NAME]\n"
      "                [--bind ADDR|ADDR ({SELF}: this one)] [--ping-ms MS]\n"
      "                [--silent] [--no-verdict] [--before-greeting TEXT]\n"
      "                [--script FILE] [--log FILE]\n"
      "                [--discovery PROBE[:REPLY]] [--server-name NAME]\n"
      "                [--upload-dir DIR] [--task-id FIRST]\n"
      "                [--files DIR] [--cmd-delay TEXT:MS]... [--cmd-split MS]\n"
      "                [--cmd-file-len N] [--recv-commands FILE]\n"
      "                [--send-status STATUS] [--server-busy LINES]\n"
      "                [--voice-wave FILE] [--voice-datagram BYTES]\n"
      "                [--voice-pace-ms MS] [--voice-close]\n"
      "\n"
      "Prints \"LISTENING BASE\" once every port is bound and ends on SIGINT, SIGTERM or when\n"
      "stdin closes. BASE 0 picks a free port. See tools/faxsim/main.cpp for every option.\n";

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.contains(u"--help"_qs) || arguments.contains(u"-h"_qs)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    FaxSimConfig config;
    QString error;
    if (!config.parse(arguments, &error)) {
        std::fprintf(stderr, "orvane-faxsim: %s\n", qPrintable(error));
        return 2;
    }
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    FaxSimServer server(config);
    if (!server.start(&error)) {
        std::fprintf(stderr, "orvane-faxsim: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("LISTENING %d\n", server.basePort());
    std::fflush(stdout);

    // Wait for a signal, or for the parent that started us to close our stdin.
    std::thread stdinWatch([] {
        char c;
        while (::read(0, &c, 1) > 0) {
        }
        ::kill(::getpid(), SIGTERM);
    });
    stdinWatch.detach();
    int sig = 0;
    sigwait(&stopSignals, &sig);
    server.stop();
    return 0;
}
