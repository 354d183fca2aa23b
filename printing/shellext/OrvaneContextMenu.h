#pragma once

#include "ShellExtServices.h"

#include <QString>
#include <QStringList>

// The "Send Fax" item of the file manager: decides whether the item is offered for a selection
// and, when it is chosen, writes the selection into a "faxfilelist<n>.lst" and starts the
// print-through program with it. The file-manager action (Tavrek64) drives it with the paths it
// is given; the host interfaces keep it testable.
class COrvaneContextMenu
{
public:
    static constexpr UINT MenuTextId = 101; // "Send Fax"
    static constexpr UINT HelpTextId = 102; // "Using Orvane to send fax"
    static constexpr int HelpTextMax = 100;
    // Longer names are no path of this system (PATH_MAX with its terminator).
    static constexpr int PathMax = 4095;
    // The print-through program, beside this one in the install folder.
    static constexpr char PrintThroughProgram[] = "Pemrith";

    // installFolder: the folder the print-through program is started from, ending in '/'.
    COrvaneContextMenu(IShellExtHost &host, QString installFolder);

    // Takes a new selection in place of the previous one, skipping empty and over-long names.
    // S_OK when a path was taken, E_INVALIDARG otherwise.
    HRESULT Initialize(const QStringList &selection);
    const QStringList &Paths() const { return m_paths; }

    // Offers the item unless only the default command is asked for: 0 then, with nothing
    // added; otherwise the success code 2, whether the item was added or not.
    HRESULT QueryContextMenu(
        IContextMenuTarget &menu, UINT index, UINT firstCommand, UINT lastCommand, UINT flags);
    // The help text (flags GCS_HELPTEXTA/W) or the wide verb (GCS_VERBW) of command offset 0,
    // at most HelpTextMax characters and less than `size`; E_INVALIDARG for anything else.
    HRESULT GetCommandString(UINT_PTR command, UINT flags, QString *text, UINT size) const;
    // Carries out command offset 0 given as a number; a verb given as text is refused.
    HRESULT InvokeCommand(bool verbIsText, UINT_PTR verb);

    // Whether the item is offered for the current selection: the first path with an
    // extension decides, see the source.
    bool IsSupport();

    // The list file of the last InvokeCommand and, when it failed because of one, the path
    // that a list file cannot hold.
    QString ListFile() const { return m_listFile; }
    QString RefusedPath() const { return m_refused; }

private:
    IShellExtHost &m_host;
    QString m_installFolder;
    QStringList m_paths;
    QString m_listFile;
    QString m_refused;
};
