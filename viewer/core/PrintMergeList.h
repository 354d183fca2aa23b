#pragma once

#include "platform/base/WinTypes.h"
#include "platform/kernel/SharedBlock.h"

#include <QString>

#include <functional>
#include <vector>

// The session's list of draft viewers that a printing viewer may add its pages to: the shared
// block "ORV_PRNMERGE" of 2200 bytes (1100 UTF-16LE units), holding the main-window handles of
// the drafts as "%d|" entries, newest first, with no terminator. Unit 1099 is always zero, so
// the text never has more than 1099 units; a registration that would make it longer drops the
// oldest entries.
//
// Every change reads, edits and writes the whole list, and several viewers do that as they
// open and close: each change holds the named mutex "ORV_PRNMERGE" so that none is lost.
class CPrintMergeList
{
public:
    static constexpr size_t BlockSize = 2200;
    static constexpr qsizetype MaxTextUnits = 1099;
    // How long a change waits for another viewer's change to end.
    static constexpr DWORD kLockTimeoutMs = 5000;

    // isWindow tells whether a handle still stands for a live window (IsWindow of the message
    // layer when not given).
    explicit CPrintMergeList(std::function<bool(HWND)> isWindow = {});

    static QString BlockName() { return QStringLiteral("ORV_PRNMERGE"); }

    // Puts the window in front (removing any older entry of it). The block is held from the
    // first registration until Close, so the list lives as long as a registered draft. False
    // when the block cannot be created or mapped, or the lock was not had in time.
    bool Register(HWND window);
    // Removes every entry of the window.
    bool Unregister(HWND window);
    // The newest entry whose window is alive; entries of dead windows in front of it are
    // removed. An empty entry ("|" first) or one without its "|" ends the search. 0 when no
    // draft exists. This process keeps no hold on the block afterwards.
    HWND Find();
    void Close();

    // The text as stored, for the tests and the fuzzing of the format.
    static QString ReadText(const unsigned char *block, size_t size);
    static void WriteText(unsigned char *block, size_t size, const QString &text);
    // The entries of a text up to the first empty or unterminated one.
    static std::vector<HWND> Entries(const QString &text, qsizetype *consumed = nullptr);
    static QString Entry(HWND window) { return QString::number(window) + u'|'; }
    // The text with the window in front and no other entry of it, cut to MaxTextUnits by
    // dropping the oldest entries.
    static QString WithWindowInFront(const QString &text, HWND window);
    static QString WithoutWindow(const QString &text, HWND window);

private:
    bool Change(const std::function<QString(const QString &)> &edit);

    std::function<bool(HWND)> m_isWindow;
    SharedBlock m_block;
};
