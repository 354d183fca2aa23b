#pragma once

#include "viewer/core/PageHost.h"

class CLintrelApp;

// The pages' view of the running viewer: its options file and printed-content flag, the
// option dialogs run modally, the balloon of the printer message, and the account the client
// has published.
class CLintrelPageHost : public IPageHost
{
public:
    explicit CLintrelPageHost(CLintrelApp &app);

    QString OptionsPath() const override;
    bool IsPrintedContent() const override;
    void RunConvertOptions() override;
    void RunRotateOptions() override;
    void UpdateBalloon(const QString &text) override;
    bool LoggedInUser(QString *name) const override;

private:
    CLintrelApp &m_app;
};
