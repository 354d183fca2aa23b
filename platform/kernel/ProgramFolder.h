#pragma once

#include <QString>

// The program folder as every program of the system finds it: $ORVANE_HOME when set, otherwise
// the folder of the running executable; it ends in '/'.
QString DefaultProgramFolder();

// folder with a '/' at its end (an empty folder stays empty).
QString WithTrailingSlash(QString folder);
