#pragma once

#include <QCoreApplication>
#include <QString>

#include <functional>
#include <iterator>

// The language choice without its dialog: the table of the drop list, the preselection from
// ProgramOptions/UserLanguage and what OK does. A new language applies from the next start,
// so choosing one asks (52562), stores it and restarts the client.
class CLanguageChoice
{
public:
    struct Entry
    {
        const char *text;
        int lcid;
    };
    static constexpr Entry kTable[] = {
        {QT_TR_NOOP("English"), 1033},
        {QT_TR_NOOP("Chinese (Simplified)"), 2052},
        {QT_TR_NOOP("Chinese (Traditional)"), 1028},
        {QT_TR_NOOP("Japanese"), 1041},
        {QT_TR_NOOP("Korean"), 1042},
        {QT_TR_NOOP("Russian"), 1049},
        {QT_TR_NOOP("Spanish"), 3082},
    };
    static constexpr int kCount = int(std::size(kTable));
    static constexpr unsigned kAskId = 52562;
    static constexpr unsigned kCaptionId = 10003;

    // -1 for an LCID not in the table; 0 for an index out of it.
    static int IndexOf(int lcid);
    static int LcidAt(int index);

    // iniPath: the program folder's "UserSetting.ini"; current: the language in use.
    CLanguageChoice(const QString &iniPath, int currentLcid, std::function<void()> restart);

    // The index to preselect: the stored language, or the current one when none is stored
    // (a value below 1); -1 when it is not in the table.
    int InitialIndex() const;
    // OK with the chosen index (-1: none). True when the dialog closes: the user agreed, the
    // language was stored and the restart asked for. False keeps the dialog open.
    bool OnOK(int index);

private:
    QString m_iniPath;
    int m_currentLcid;
    std::function<void()> m_restart;
};
