#pragma once

#include <QString>

// A fax server outside the local network is addressed as "ORV://" and its server identifier;
// the update server turns the identifier into the server's current address.

// Appends the body of an HTTP GET of url to text (as 8-bit text). 0 when the whole body was
// read, -1 when the URL could not be opened. status, when given, receives the HTTP status.
int HttpGetText(const QString &url, QString &text, int *status = nullptr);

// "a.b.c.d" or "a.b.c.d:port" for the identifier, or empty: unknown identifier ("null"), no
// answer, or an answer that is not such an address.
QString QueryRemoteIP(const QString &identifier);
