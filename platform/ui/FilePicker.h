#pragma once

#include "platform/base/WinTypes.h"

#include <QString>
#include <QStringList>

#include <functional>

// The file-dialog service: open and save pickers. Programs install the widget implementation
// at start-up (InstallWidgetUi); tests install a spy (CFilePickerSpy). Without either, nothing
// is chosen.
struct FileDialogRequest
{
    HWND owner = 0;
    bool save = false;        // a save dialog, else an open dialog
    bool multiSelect = false; // open: several files may be chosen
    bool overwritePrompt = false;
    QString title;    // empty: the dialog's own
    QString folder;   // where it opens; empty: the current folder
    QString fileName; // the proposed name
    // The filter in the class library's form: pairs of description and pattern, each ended by
    // '|', the whole ended by another '|' ("*.tif;*.fax|*.tif;*.fax|*.tif|*.tif||").
    QString filter;
    QString defaultExtension; // without the dot; added to a name typed without one
};

// The chosen paths (one unless multiSelect); empty when the user cancelled. Runs the dialog
// on the GUI thread; call it there.
QStringList PickFiles(const FileDialogRequest &request);

using FilePickerHandler = std::function<QStringList(const FileDialogRequest &request)>;
// An empty handler restores the default (nothing chosen).
void SetFilePickerHandler(FilePickerHandler handler);

// The filter as Qt's name filters: "desc (pat1 pat2)" per pair, patterns split at ';'.
// A trailing description without its pattern is dropped. A pair with no description, or with
// its patterns as the description, is named after its type ("PDF document (*.pdf)"; several
// patterns: "Supported files").
QStringList QtNameFilters(const QString &filter);

// The extension a save dialog gives a name typed without one while this Qt name filter is
// chosen: "pdf" for "PDF document (*.pdf)"; empty when the filter has several patterns or no
// plain "*.ext" one.
QString DefaultSuffixOf(const QString &nameFilter);
