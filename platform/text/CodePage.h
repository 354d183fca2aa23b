#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The "ANSI" and "OEM" code pages of a user-interface language (the UserLanguage option):
// 1033/3082 CP1252 (OEM CP437), 1049 CP1251 (CP866), 2052 CP936, 1028 CP950, 1041 CP932,
// 1042 CP949. Any other language uses 1033's. Characters a code page cannot hold become '?'
// (bytes it cannot read become U+FFFD), as the Windows conversions do by default.

const char *AnsiCodePageName(int userLanguage);
const char *OemCodePageName(int userLanguage);

QByteArray ToAnsi(QStringView text, int userLanguage);
QString FromAnsi(QByteArrayView bytes, int userLanguage);
QByteArray ToOem(QStringView text, int userLanguage);
QString FromOem(QByteArrayView bytes, int userLanguage);

// The installation's user-interface language (the UserLanguage option), process-wide; 1033
// until the program sets it at start-up.
int UserLanguage();
void SetUserLanguage(int language);
// The language of the user's locale (LANG and the like) as one of the seven the string tables
// exist in: 1028, 1033, 1041, 1042, 1049, 2052, 3082; 1033 for any other.
int SystemLanguage();

// The C runtime's wide-to-multibyte conversion into a zero-filled buffer of maxBytes bytes:
// whole characters in the ANSI code page of the language, up to the first one that cannot be
// converted or no longer fits; the rest of the buffer stays zero.
QByteArray ToAnsiBuffer(QStringView text, int userLanguage, qsizetype maxBytes);

// The same conversions by iconv code-page name ("CP1252", ...).
QByteArray EncodeCodePage(QStringView text, const char *codePage);
QString DecodeCodePage(QByteArrayView bytes, const char *codePage);
