#pragma once

#include "viewer/core/PageHost.h"

#include <QStringList>

#include <functional>

// A page host that records what the pages ask of the viewer. The option dialogs are stood in
// for by callbacks that may write the options file as a user's choice would.
class CFakePageHost : public IPageHost
{
public:
    QString OptionsPath() const override { return m_strOptions; }
    bool IsPrintedContent() const override { return m_bPrinted; }
    void RunConvertOptions() override
    {
        ++m_nConvertPrompts;
        if (m_onConvert)
            m_onConvert();
    }
    void RunRotateOptions() override
    {
        ++m_nRotatePrompts;
        if (m_onRotate)
            m_onRotate();
    }
    void UpdateBalloon(const QString &text) override { m_balloons << text; }
    bool LoggedInUser(QString *name) const override
    {
        if (m_strUser.isEmpty())
            return false;
        *name = m_strUser;
        return true;
    }

    QString m_strOptions;
    bool m_bPrinted = false;
    QString m_strUser;
    int m_nConvertPrompts = 0;
    int m_nRotatePrompts = 0;
    std::function<void()> m_onConvert;
    std::function<void()> m_onRotate;
    QStringList m_balloons;
};
