#pragma once

#include "ContactsExport.h"

#include <QList>

#include <cstdio>

class CContactItem;

// The address book's CSV export without its file dialog: the header line of the sixteen column
// labels, then one row per contact from the last selected to the first, all in the "ANSI"
// code page without byte-order mark. 0 when `file` is null or a write fails.
CONTACTS_EXPORT int ExportContactsCSV(FILE *file, const QList<const CContactItem *> &selected);
