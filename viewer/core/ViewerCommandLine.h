#pragma once

#include <QString>

// The viewer's start modes (ViewerMode). The client starts the viewer with the matching words.
enum ViewerModeValue {
    VIEWER_MODE_NEW = 0,
    VIEWER_MODE_VIEW = 1,
    VIEWER_MODE_FORWARD = 2,
    VIEWER_MODE_REPLY = 3,
    VIEWER_MODE_EDIT = 4,
    VIEWER_MODE_SEND = 5,
    VIEWER_MODE_SCAN = 6,
    VIEWER_MODE_MERGE = 7,
    VIEWER_MODE_TRANSREPORT = 8,
};

// What the viewer makes of its command line (argv[1..] joined with a blank):
//   ""                     a new, empty fax (mode 0)
//   "/scan"                a new fax filled from the scanner (mode 6), in any case
//   PATH                   the file in view mode (1)
//   PATH " /" WORD         the file in the mode of WORD (any case): "view" or nothing 1,
//                          "fwd" 2, "reply" 3, "edit" 4, "send" 5, "transreport" 8, "print"
//                          the print-merge hand-off; any other word 0
// The line is cut at the first " /", so the path ends before it. Only the words are compared
// without regard to case: the path is kept as given, since file names here are case-sensitive.
//
// The option dialogs that the client starts the viewer for ("setbw", "setscan",
// "setcvrtrotate") are matched on the whole line, exactly and case-sensitively, before any of
// this: "SETBW" is a file name.
class CViewerCommandLine
{
public:
    enum OptionDialog {
        NoOptionDialog,
        FormatConversionOptions, // "setbw"
        ScanOptions,             // "setscan"
        RotationOptions,         // "setcvrtrotate"
    };

    explicit CViewerCommandLine(const QString &line);

    static OptionDialog OptionDialogOf(const QString &line);

    // False for a new document (the shell command "new file").
    bool OpensFile() const { return m_bOpenFile; }
    QString FileName() const { return m_strFileName; }
    // The mode the line asks for; in print mode 0 until the hand-off has decided.
    int Mode() const { return m_nMode; }
    bool IsPrint() const { return m_bPrint; }

private:
    bool m_bOpenFile = false;
    QString m_strFileName;
    int m_nMode = VIEWER_MODE_NEW;
    bool m_bPrint = false;
};
