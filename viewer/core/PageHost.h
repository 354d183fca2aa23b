#pragma once

#include <QString>

// What the pages need of the viewer around them: the options file, whether the document comes
// from the fax printer, the two option dialogs the conversion asks before it decides, the
// balloon that counts converted pages, and the account that opens ".fax" files. The viewer's
// application gives the real ones; tests give fakes.
class IPageHost
{
public:
    virtual ~IPageHost() = default;

    // "UserSetting.ini" of the program folder.
    virtual QString OptionsPath() const = 0;
    // Set while a document printed to the fax printer is converted.
    virtual bool IsPrintedContent() const = 0;
    // The format-conversion and the rotation options dialogs, modal; they store the choices.
    virtual void RunConvertOptions() = 0;
    virtual void RunRotateOptions() = 0;
    // Replaces the text of the balloon that is showing.
    virtual void UpdateBalloon(const QString &text) = 0;
    // The logged-in account's name; false when nobody is logged in.
    virtual bool LoggedInUser(QString *name) const = 0;
};
