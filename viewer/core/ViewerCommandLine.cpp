/*
 * Splits the command line into a file name and a start mode or print flag, and separately maps
 * whole-line words to option dialogs.
 */
#include "ViewerCommandLine.h"

CViewerCommandLine::CViewerCommandLine(const QString &line)
{
    if (line.isEmpty())
        return;
    const qsizetype cut = line.indexOf(u" /");
    // Covers a line without " /" (-1) and one that starts with it (0), where no path would be left
    // before the cut.
    if (cut <= 0) {
        if (line.toLower() == u"/scan") {
            m_nMode = VIEWER_MODE_SCAN;
            return;
        }
        m_bOpenFile = true;
        m_strFileName = line;
        m_nMode = VIEWER_MODE_VIEW;
        return;
    }
    m_bOpenFile = true;
    m_strFileName = line.left(cut);
    // "a.tif /Edit" is cut at 5: the path is "a.tif" and the text from 7 on, in lower case, is
    // "edit". A word that matches nothing below leaves mode 0 with the file name still set.
    const QString word = line.mid(cut + 2).toLower();
    if (word.isEmpty() || word == u"view")
        m_nMode = VIEWER_MODE_VIEW;
    else if (word == u"fwd")
        m_nMode = VIEWER_MODE_FORWARD;
    else if (word == u"reply")
        m_nMode = VIEWER_MODE_REPLY;
    else if (word == u"edit")
        m_nMode = VIEWER_MODE_EDIT;
    else if (word == u"send")
        m_nMode = VIEWER_MODE_SEND;
    else if (word == u"transreport")
        m_nMode = VIEWER_MODE_TRANSREPORT;
    else if (word == u"print")
        m_bPrint = true;
}

CViewerCommandLine::OptionDialog CViewerCommandLine::OptionDialogOf(const QString &line)
{
    if (line == u"setbw")
        return FormatConversionOptions;
    if (line == u"setscan")
        return ScanOptions;
    if (line == u"setcvrtrotate")
        return RotationOptions;
    return NoOptionDialog;
}
