#pragma once

#include "platform/base/WinTypes.h"

#include <QString>

#include <functional>

// The client's texts by string-table id, for the session's windows and boxes. Until the
// program's string table is loaded at start-up, the English texts of the 1033 table
// (resources/strings/Dunmere/1033.tsv) that this folder uses stand in for it. The client
// installs its table loader as the source; an empty source restores the stand-in.
QString SessionString(UINT id);
void SetSessionStringSource(std::function<QString(UINT id)> source);
