#pragma once

#include <QList>
#include <QString>

// One file of the download list.
struct UpdateFile
{
    QString url;
    QString crc;     // as listed: upper-case hexadecimal without leading zeros ("%X")
    qint64 size = 0; // 0 until known
};

// The update server's reply to the update query. Three elements anywhere in the text, with no
// escaping:
//   <newversion>2.2</newversion>
//   <downloadfilelist>http://host/a.exe[CRC:1A2B];http://host/b.dat[CRC:FF];</downloadfilelist>
//   <run>a.exe</run>
// Tags are matched as written (case-sensitive). Line breaks inside the three values are dropped.
struct UpdateReply
{
    bool hasNewVersion = false; // "</newversion>" stands after the reply's first character
    QString newVersion;
    QList<UpdateFile> files; // http entries only, in list order
    QString run;

    static UpdateReply Parse(const QString &reply);
};

// An "http://host..." or "https://host..." address (any case of the scheme, a host present).
// Other services (ftp, file) are not ours to fetch.
bool IsHttpUrl(const QString &url);

// The host (with its port, when one is written) of an http or https address; empty for others.
QString UrlHost(const QString &url);

// The HTTPS form of a plain "http://" address that names no port ("https://" + the rest), for
// a server that may offer HTTPS on its standard port; empty for any other address.
QString HttpsForm(const QString &url);

// The local name of a listed file: the URL's text after its last '/'. Empty when that name
// could leave the update folder or name no file (empty, ".", "..", a backslash in it), or when
// it would replace the download list that the next run trusts ("DownList.dat" in any case).
QString UpdateFileName(const QString &url);

// The client's version from the update query: the text after "clnver=" up to the next '&'.
QString ClientVersionFromQuery(const QString &query);
