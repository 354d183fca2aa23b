#pragma once

#include <QByteArray>
#include <QString>

// The datagrams of LAN discovery.
//
// Probe, client to port 5076, ASCII without a terminator:
//   "Orvane/Pelto where are you?(ID:ANY)"   every server
//   "Orvane/Pelto where are you?(ID:<id>)"  one server, the identifier in UTF-8
//
// Reply, device to port 5077, 8-bit text of at most 256 bytes:
//   "<kind> (NAME: <name>  ID: <id>)"
// with the kind "Orvane Server" or "Pelto Device". The sender's IPv4 address is the server's.
struct DiscoveryReply
{
    QString kind;
    QString name; // an empty name is replaced by the short kind ("Orvane", "Pelto") when known
    QString id;
};

constexpr qsizetype kMaxDiscoveryReply = 256;

// The probe for every server (empty identifier) or for one.
QByteArray DiscoveryProbe(const QString &identifier = QString());

// Parses the length bytes received. Anyone on the LAN can send to the reply port, so nothing
// is trusted: the text ends at the received length (or an earlier NUL), the identifier ends at
// the first ")" after "ID: " (a name may hold one), and a reply without "NAME: ", "  ID:",
// "ID: " or the closing ")" is dropped, as is one longer than a reply can be. False: dropped.
bool ParseDiscoveryReply(const char *data, qsizetype length, DiscoveryReply *reply);
