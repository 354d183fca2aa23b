#pragma once

// Recording views and shared set-up for the administration dialogs' logic tests.

#include "client/admin/TransferView.h"
#include "platform/ui/StringTable.h"
#include "tests/support/TempFolder.h"

#include <map>
#include <vector>

inline void LoadClientStrings()
{
    static const bool loaded = LoadAppStrings(BuildBinFolder(), QStringLiteral("Dunmere"), 1033);
    (void) loaded;
}

// What every recording view keeps: the handle it reports, the enabled state of each control
// touched, and how the dialog ended (0 while open).
template<class View>
class CRecordingView : public View
{
public:
    HWND Handle() const override { return m_handle; }
    void EnableControl(int id, bool enable) override
    {
        m_enabled[id] = enable;
        if (!enable)
            m_disabledOnce[id] = true;
    }
    void EndDialog(int result) override
    {
        if (m_result == 0)
            m_result = result;
        ++m_ends;
    }

    HWND m_handle = 0;
    std::map<int, bool> m_enabled;
    std::map<int, bool> m_disabledOnce;
    int m_result = 0;
    int m_ends = 0;
};

// The progress window of an upload or a download.
class CRecordingTransferView : public CRecordingView<ITransferView>
{
public:
    void SetCaption(const QString &caption) override { m_caption = caption; }
    void SetMessage(const QString &message) override { m_message = message; }
    void SetProgress(int percent) override { m_progress.push_back(percent); }
    void PostToSelf(UINT message) override { m_posted.push_back(message); }

    QString m_caption, m_message;
    std::vector<int> m_progress;
    std::vector<UINT> m_posted;
};
