#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Settings of the fax-server simulator, from its command line.
struct FaxSimAccount
{
    QString name;
    QString storedPassword; // the 128-digit stored form the client logs in with
    int permission = 0;
    QString extension;
};

// One step of a scripted conversation, run on a connection of one service after its login.
struct FaxSimStep
{
    enum Kind { Expect, Send, SendRaw, WaitR, RecvRaw, Sleep, Close };
    Kind kind = Expect;
    QString text;     // Expect: a text the next message must contain; Send: the message
    QByteArray bytes; // SendRaw
    int count = 0;    // RecvRaw: bytes; Sleep: milliseconds
};

struct FaxSimConfig
{
    int basePort = 3001; // 0: choose a free base port
    QString bindAddress = QStringLiteral("127.0.0.1");
    QString serverId = QStringLiteral("1A2B3C4D");
    QString verifyString; // empty: a fresh random text per connection
    QString softwareVersion = QStringLiteral("ver 2.0.1");
    QString serviceNameOverride; // greet every port with this name instead
    QString bind;                // BIND of the login reply
    bool silent = false;         // accept connections but never greet
    bool noVerdict = false;      // greet, then never answer the LOGIN
    QString beforeGreeting;      // a message sent ahead of the greeting (empty: none)
    int pingMs = 10000;          // 0: never send "<PING>"
    QList<FaxSimAccount> accounts;
    QMap<QString, QList<FaxSimStep>> scripts; // by service name
    QString logPath;                          // empty: stderr
    // LAN discovery: probes are taken on this UDP port (0: no responder) and answered on the
    // reply port of the prober's address.
    int discoveryPort = 0;
    int discoveryReplyPort = 5077;
    QString serverName = QStringLiteral("FaxSim"); // the NAME of the discovery answer
    // Uploads (send fax, update image) are stored in this folder (empty: kept nowhere).
    QString uploadDir;
    int firstTaskId = 1; // the TASKID of the first fax accepted, counting up
    // Command service: the folder of DOWN_FILE/UP_FILE files (empty: none); replies to requests
    // that contain a text are held back (text, ms); raw blocks and records go in two pieces this
    // many ms apart, and text replies as two messages cut inside the last tag (-1: whole); a
    // FILE_LEN announced in place of the real one (empty: the real one).
    QString filesFolder;
    QList<QPair<QString, int>> cmdDelays;
    int cmdSplitMs = -1;
    QString cmdFileLen;
    // Send side (FaxSimSendQueue.cpp): the STATUS that GET_SEND_FAX_STATUS reports for every
    // task, and the sending lines that GET_SERVER_BUSY reports (0: the request is refused).
    int sendStatus = 6;
    int busyLines = 0;

    // What the receive-fax service pushes (the command file of FaxSimReceive.cpp).
    QString recvCommandsPath;

    // Voice service (FaxSimVoice.cpp): the samples streamed to the UDP_PORT of the login (a WAVE
    // file's data chunk, or raw 16-bit PCM; empty: nothing), in datagrams of this many bytes,
    // this many ms apart (-1: at the pace of 22,050 bytes per second); then the connection is
    // held open, or closed with voiceClose.
    QString voiceWave;
    int voiceDatagram = 500;
    int voicePaceMs = -1;
    bool voiceClose = false;

    // Parses the command line (without the program name). On error returns false and sets error.
    bool parse(const QStringList &args, QString *error);
    // Reads "[SERVICE]" sections of steps: expect/send/sendraw HEX/waitr/recvraw N/sleep MS/close.
    // A recvraw of at most 64 bytes logs them as "hex ...".
    bool loadScript(const QString &path, QString *error);
    // Reads accounts, one per line: name stored-password [permission [extension]].
    bool loadAccounts(const QString &path, QString *error);
};
