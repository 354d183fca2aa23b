#pragma once

#include "platform/base/WinTypes.h"
#include "platform/scan/SourceManager.h"

#include <QImage>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

// A scripted source manager for the tests of acquisition clients. It records every call and
// answers from a script: a queue of return codes per (group, type, message), success when
// the queue is empty. Events: a window message whose number is kEventMessage is the source's,
// and its wParam is the TWAIN message it carries (MSG_XFERREADY, MSG_CLOSEDSREQ).
class CFakeSourceManager : public ISourceManager
{
public:
    static constexpr unsigned kEventMessage = 0x8F00;

    struct Call
    {
        TW_UINT32 dg = 0;
        TW_UINT16 dat = 0;
        TW_UINT16 msg = 0;
        bool toSource = false;
        // MSG_SET of a capability: what was set.
        TW_UINT16 cap = 0;
        TW_UINT16 itemType = 0;
        TW_UINT32 item = 0;
    };

    TW_UINT16 Entry(TW_IDENTITY *origin,
                    TW_IDENTITY *dest,
                    TW_UINT32 dg,
                    TW_UINT16 dat,
                    TW_UINT16 msg,
                    TW_MEMREF data) override;

    // The next calls of (dg, dat, msg) return these codes, one each.
    void Script(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, std::vector<TW_UINT16> codes);
    // The pending counts that the next MSG_ENDXFER calls report (0 when the queue is empty).
    std::deque<TW_UINT16> m_pendingAfterEnd;
    // What a native transfer hands over (with TWRC_XFERDONE): the next of m_nativeImages, or
    // m_nativeImage when they are all taken.
    QImage m_nativeImage;
    std::deque<QImage> m_nativeImages;
    // Memory transfer: the picture's rows of bytesPerRow bytes, rowsPerBlock rows a block.
    TW_IMAGEINFO m_imageInfo;
    std::vector<BYTE> m_memoryImage;
    TW_UINT32 m_bytesPerRow = 0;
    TW_UINT32 m_rowsPerBlock = 1;
    TW_UINT32 m_preferred = 0;
    // The condition code that DAT_STATUS reports.
    TW_UINT16 m_condition = TWCC_BUMMER;

    // Every call in order; and the calls without DAT_STATUS and DAT_EVENT, as (dat, msg).
    std::vector<Call> m_calls;
    std::vector<std::pair<TW_UINT16, TW_UINT16>> Sequence() const;
    // Loads and unloads through Loader().
    int m_loads = 0;
    int m_unloads = 0;

    // A loader for CTwain that hands out proxies of this object, counting loads and unloads.
    std::function<std::unique_ptr<ISourceManager>()> Loader();

private:
    std::map<std::tuple<TW_UINT32, TW_UINT16, TW_UINT16>, std::deque<TW_UINT16>> m_script;
    TW_UINT32 m_memoryOffset = 0;
};
