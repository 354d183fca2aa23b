#pragma once

#include <QString>

// The captions that every program shares, from the shared string table (LoadAppStrings), with
// the English text when no table is loaded.

// The caption of a box asked for without one (the platform's default).
QString DefaultCaption();
// "Orvane Message": the caption of the system's own boxes.
QString MessageCaption();
// "Orvane Error".
QString ErrorCaption();
