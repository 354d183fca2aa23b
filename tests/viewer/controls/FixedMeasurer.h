#pragma once

#include "viewer/controls/StyleRecord.h"
#include "viewer/controls/TextMeasurer.h"

#include <QGuiApplication>

#include <vector>

// Letters 10 pixels wide, fonts 16 high with a descent of 4, whatever the style; remembers the
// style of every run it measured.
class FixedMeasurer : public ITextMeasurer
{
public:
    int TextWidth(const QString &text, const StyleRecord &style) override
    {
        m_seen.push_back({text, style});
        return 10 * int(text.size());
    }
    int Height(const StyleRecord &) override { return 16; }
    int Descent(const StyleRecord &) override { return 4; }
    int XHeight(const StyleRecord &) override { return 7; }
    QFont Font(const StyleRecord &) override { return QFont(); }

    // The style of the last run measured with this text.
    const StyleRecord *StyleOf(const QString &text) const
    {
        for (auto it = m_seen.rbegin(); it != m_seen.rend(); ++it)
            if (it->first == text)
                return &it->second;
        return nullptr;
    }

    std::vector<std::pair<QString, StyleRecord>> m_seen;
};

// Drawing text needs the one QGuiApplication of the test program (offscreen).
inline void EnsureGuiApplication()
{
    if (QGuiApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_viewer_controls";
    static char *argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}
