/*
 * Builds the probe text that asks the LAN for servers and takes the answers apart. Parsing finds
 * the name and the identifier between markers searched from left to right, so a marker missing or
 * out of order fails it. The caller's reply is written only after all of them were found, and is
 * untouched on failure.
 */
#include "DiscoveryReply.h"

#include <cstring>

QByteArray DiscoveryProbe(const QString &identifier)
{
    QByteArray probe("Orvane/Pelto where are you?(ID:");
    probe += identifier.isEmpty() ? QByteArray("ANY") : identifier.toUtf8();
    probe += ')';
    return probe;
}

bool ParseDiscoveryReply(const char *data, qsizetype length, DiscoveryReply *reply)
{
    if (!data || length <= 0 || length > kMaxDiscoveryReply)
        return false;
    // Devices may end the text with a NUL; what follows one is not text.
    const void *nul = std::memchr(data, 0, size_t(length));
    if (nul)
        length = static_cast<const char *>(nul) - data;
    // The OEM code page of the devices is ASCII in practice; Latin-1 keeps every byte.
    const QString text = QString::fromLatin1(data, length);

    const qsizetype nameAt = text.indexOf(QLatin1String("NAME: "));
    if (nameAt < 0)
        return false;
    // In "Orvane Server (NAME: Box  ID: 42)" the marker stands at 15, the name runs from 21 up to
    // 24 and the identifier from 30 up to 32.
    const qsizetype nameFrom = nameAt + 6;
    const qsizetype nameEnd = text.indexOf(QLatin1String("  ID:"), nameFrom);
    if (nameEnd < 0)
        return false;
    const qsizetype idAt = text.indexOf(QLatin1String("ID: "), nameEnd);
    if (idAt < 0)
        return false;
    const qsizetype idFrom = idAt + 4;
    const qsizetype idEnd = text.indexOf(QLatin1Char(')'), idFrom);
    if (idEnd < 0)
        return false;

    const qsizetype kindEnd = text.indexOf(QLatin1String(" ("));
    reply->kind = kindEnd < 0 ? QString() : text.left(kindEnd);
    reply->name = text.mid(nameFrom, nameEnd - nameFrom);
    reply->id = text.mid(idFrom, idEnd - idFrom);
    // With any other kind an empty name stays empty, and the parse still succeeds.
    if (reply->name.isEmpty()) {
        if (reply->kind == QLatin1String("Orvane Server"))
            reply->name = QStringLiteral("Orvane");
        else if (reply->kind == QLatin1String("Pelto Device"))
            reply->name = QStringLiteral("Pelto");
    }
    return true;
}
