#pragma once

#include "platform/base/WinTypes.h"

#include <QString>
#include <QStringList>

#include <functional>

class IProgramLauncher;
struct FileDialogRequest;

// The application's commands that start the other programs: a new fax in the viewer, a fax
// made from files (handed to the print-through program in a list file), a scan in the viewer
// and the user switch (a new client with "restart" while this one closes). Launch failures are
// told in a message box without owner or caption; nothing else changes.
class CAppCommands
{
public:
    static constexpr UINT ID_FILE_NEW = 57600;
    static constexpr UINT ID_FILE_OPEN = 57601;
    static constexpr UINT ID_FROM_FILE = 32828;
    static constexpr UINT ID_FROM_SCANNER = 32827;
    static constexpr UINT ID_SWITCH_USER = 1077;
    // The list file for the print-through program could not be written / names a path it
    // cannot carry.
    static constexpr UINT IDS_LIST_NOT_WRITTEN = 52590;
    static constexpr UINT IDS_PATH_REFUSED = 52591;

    // The dialog's filter: the office and picture files the print-through program takes.
    static const QString FileFilter;

    struct Services
    {
        IProgramLauncher *launcher = nullptr;
        // The open dialog (the platform's picker when empty).
        std::function<QStringList(const FileDialogRequest &)> pickFiles;
        // Closes the main window once the new instance is on its way.
        std::function<void()> closeMainWindow;
    };

    // installFolder: where the programs lie, ending in '/'.
    CAppCommands(const QString &installFolder, const Services &services);

    // True when the command is one of these.
    bool OnCommand(UINT id);

    // The viewer for a new fax.
    void OnFileNew();
    // Files chosen by the user become a list file for the print-through program.
    void OnCreateFaxByFile();
    void OnScan();
    // True when the new instance was started (and the main window told to close). Once one
    // was, a further restart of either kind starts nothing more and is true.
    bool OnRestart();
    // The same after a change of language: the new instance logs in as the user chose
    // (automatically when so set), since the user stays who they were.
    bool OnLanguageRestart();

private:
    // Starts the program; a failure is told.
    bool Start(const QString &name, const QString &parameters);
    bool launch(const QString &name, const QString &parameters);
    bool restart(const QString &parameters);

    QString m_installFolder;
    Services m_services;
    // A successor was started: this instance ends.
    bool m_bRestarting = false;
};
