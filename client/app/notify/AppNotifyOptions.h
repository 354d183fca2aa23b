/*
 * Adapts the application object to INotifyOptions, so that users of that interface can read and
 * change the options without depending on CDunmereApp.
 */
#pragma once

#include "NotifyOptions.h"

class CDunmereApp;

// The notice options as the application object holds them.
class CAppNotifyOptions : public INotifyOptions
{
public:
    explicit CAppNotifyOptions(CDunmereApp &app)
        : m_app(app)
    {}

    QString ProgramFolder() const override;
    QString InstallFolder() const override;
    bool NewFaxPrompt() const override;
    bool UnreadFaxPrompt() const override;
    int UnreadFaxPromptType() const override;
    bool DisableLiveUpdate() const override;
    bool PopupNewFaxPrompt() const override;
    bool PopupNetworkPrompt() const override;
    void Apply(const Values &values) override;

private:
    // A reference, not a copy: the application object must outlive this one.
    CDunmereApp &m_app;
};
