/*
 * Answers the pages' requests by passing them to the application object, which is held by
 * reference and must outlive this host. The option dialogs run modally on the options file that
 * the application names.
 */
#include "LintrelPageHost.h"

#include "ConvertOptionsDlg.h"
#include "RotateOptionsDlg.h"

#include "viewer/core/LintrelApp.h"

#include "common/GlobalUserInfo.h"
#include "common/IniFile.h"
#include "platform/ui/StringTable.h"

CLintrelPageHost::CLintrelPageHost(CLintrelApp &app)
    : m_app(app)
{}

QString CLintrelPageHost::OptionsPath() const
{
    return m_app.IniPath();
}

bool CLintrelPageHost::IsPrintedContent() const
{
    return m_app.m_bPrintedContent != FALSE;
}

void CLintrelPageHost::RunConvertOptions()
{
    CIniFile ini;
    // The path must be set before the dialog is made, since its constructor already loads from the
    // ini. The temporary dialog is gone before ini goes out of scope.
    ini.SetPathName(OptionsPath());
    CConvertOptionsDlg(ini).exec();
}

void CLintrelPageHost::RunRotateOptions()
{
    CIniFile ini;
    ini.SetPathName(OptionsPath());
    CRotateOptionsDlg(ini).exec();
}

void CLintrelPageHost::UpdateBalloon(const QString &text)
{
    m_app.ShowBalloon(CLintrelApp::IDR_MAINFRAME,
                      LoadString(CLintrelApp::IDS_PRINTER_MESSAGE),
                      text);
}

bool CLintrelPageHost::LoggedInUser(QString *name) const
{
    QByteArray record;
    // On failure *name is left untouched; on success name must point to a string.
    if (!CLintrelApp::ReadUserInfo(&record))
        return false;
    *name = CGlobalUserInfo::UserName(record);
    return true;
}
