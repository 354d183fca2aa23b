#pragma once

#include <QString>

// A pseudo language for layout tests: every 1033 text made about 40% longer, its letters
// accented and the whole marked "[...·]", so that a window shown in it tells at a glance which
// texts came through the string tables (marked) and which did not (plain English), and which
// controls are too narrow for a longer translation. What the code or the reader relies on is
// kept as it stands: printf conversions, %1-style places, line breaks and tabs, "&" mnemonics,
// markup tags and entities, and the product names.
namespace PseudoStrings {

// The language id the pseudo tables are written under: the platform's own pseudo locale.
constexpr int kLcid = 1281;

QString Translate(const QString &english);
// True when the text holds a pseudo text (a marked one, perhaps with data around it).
bool IsMarked(const QString &text);

// Copies every program's 1033 table from sourceFolder (resources/strings/ or the build's
// strings/) into programFolder + "strings/", each beside its pseudo table <kLcid>.tsv.
// False when a table could not be read or written.
bool WriteTables(const QString &sourceFolder, const QString &programFolder);

} // namespace PseudoStrings
