/*
 * Keeps a text list of draft windows in memory shared between viewers. Register and Unregister
 * pass an edit to Change, which reads the text, applies the edit and writes the result back under
 * the named mutex. Find takes the same mutex but opens the block just for the call. The text
 * functions are static and work on their arguments alone, so the format can be exercised without
 * shared memory.
 */
#include "PrintMergeList.h"

#include "platform/kernel/NamedMutex.h"
#include "platform/messages/Messages.h"
#include "platform/text/Utf16Field.h"

#include <algorithm>

namespace {

// The entries of a text as a list of "%d|" items, plus what follows the last complete one.
struct Split
{
    std::vector<QString> items;
    QString rest;
};

// For "12|34|5" the items are "12|" and "34|" and the rest is "5". Items keep their bar, so they
// can be joined again as they are.
Split SplitEntries(const QString &text)
{
    Split split;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype bar = text.indexOf(u'|', from);
        if (bar < 0)
            break;
        split.items.push_back(text.mid(from, bar + 1 - from));
        from = bar + 1;
    }
    split.rest = text.mid(from);
    return split;
}

} // namespace

CPrintMergeList::CPrintMergeList(std::function<bool(HWND)> isWindow)
    : m_isWindow(isWindow ? std::move(isWindow) : [](HWND window) { return IsWindow(window); })
{}

QString CPrintMergeList::ReadText(const unsigned char *block, size_t size)
{
    // Unit 1099 counts as zero whatever another process left there.
    return ReadUtf16Field(block, std::min<size_t>(size, 2 * size_t(MaxTextUnits)));
}

void CPrintMergeList::WriteText(unsigned char *block, size_t size, const QString &text)
{
    WriteUtf16Field(block, std::min(size, BlockSize), QStringView(text).left(MaxTextUnits));
}

std::vector<HWND> CPrintMergeList::Entries(const QString &text, qsizetype *consumed)
{
    std::vector<HWND> entries;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype bar = text.indexOf(u'|', from);
        // Catches both a missing bar (-1) and an empty entry (bar equal to from). "12||34|" gives
        // 12 alone, with consumed at 3.
        if (bar <= from)
            break;
        bool ok = false;
        const int number = text.mid(from, bar - from).toInt(&ok);
        // A piece that is no number is stored as 0, not skipped, so there is one entry per bar and
        // Find can step through the bars alongside.
        entries.push_back(ok ? HWND(number) : 0);
        from = bar + 1;
    }
    if (consumed)
        *consumed = from;
    return entries;
}

QString CPrintMergeList::WithWindowInFront(const QString &text, HWND window)
{
    Split split = SplitEntries(WithoutWindow(text, window));
    QString result = Entry(window);
    for (const QString &item : split.items) {
        // The first item that does not fit ends the loop, so a shorter but older one is not kept
        // in its place. With six-digit handles an entry takes 7 units, and 157 of them fill the
        // 1099 exactly.
        if (result.size() + item.size() > MaxTextUnits)
            break;
        result += item;
    }
    return result;
}

QString CPrintMergeList::WithoutWindow(const QString &text, HWND window)
{
    const QString entry = Entry(window);
    Split split = SplitEntries(text);
    QString result;
    for (const QString &item : split.items) {
        // Whole entries are compared, bar included, so removing 12 leaves "123|" alone.
        if (item != entry)
            result += item;
    }
    // A tail without its "|" is no entry: it does not survive a rewrite.
    return result;
}

bool CPrintMergeList::Change(const std::function<QString(const QString &)> &edit)
{
    NamedMutex lock(BlockName());
    if (lock.Wait(kLockTimeoutMs) != WAIT_OBJECT_0)
        return false;
    if (!m_block.IsOpen()) {
        if (!m_block.Open(BlockName(), BlockSize))
            return false;
        if (m_block.Size() < BlockSize) {
            // Someone else's block of this name: too small to be the list.
            m_block.Close();
            return false;
        }
    }
    const QString text = edit(ReadText(m_block.Data(), m_block.Size()));
    WriteText(m_block.Data(), m_block.Size(), text);
    return true;
}

bool CPrintMergeList::Register(HWND window)
{
    return Change([window](const QString &text) { return WithWindowInFront(text, window); });
}

bool CPrintMergeList::Unregister(HWND window)
{
    return Change([window](const QString &text) { return WithoutWindow(text, window); });
}

HWND CPrintMergeList::Find()
{
    NamedMutex lock(BlockName());
    if (lock.Wait(kLockTimeoutMs) != WAIT_OBJECT_0)
        return 0;
    SharedBlock block;
    // OpenExisting keeps a mere search from creating an empty list.
    if (!block.Open(BlockName(), BlockSize, SharedBlock::OpenExisting))
        return 0;
    const QString text = ReadText(block.Data(), block.Size());
    qsizetype consumed = 0;
    const std::vector<HWND> entries = Entries(text, &consumed);
    HWND found = 0;
    qsizetype keepFrom = 0;
    for (HWND window : entries) {
        if (window != 0 && m_isWindow(window)) {
            found = window;
            break;
        }
        // A dead window's entry (or one that is no number) goes.
        keepFrom = text.indexOf(u'|', keepFrom) + 1;
    }
    // With 12 dead and 34 alive, "12|34|" gives keepFrom 3 and "34|" is written back. If the first
    // entry is alive, keepFrom stays 0 and the block is not written.
    if (keepFrom > 0)
        WriteText(block.Data(), block.Size(), text.mid(keepFrom));
    return found;
}

void CPrintMergeList::Close()
{
    m_block.Close();
}
