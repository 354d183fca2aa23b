/*
 * Plays the part of a TWAIN source manager from prepared data, with no device behind it. Entry
 * logs the call, takes the next scripted code for that (dg, dat, msg), and then lets the data type
 * decide whether the code is returned, replaced or decides if data is handed over. A test fills
 * the queues and public fields first and reads the log and load counts afterwards. Proxies made by
 * Loader all forward to the same object, so log, script and transfer position carry on across a
 * client's unload and reload.
 */
#include "FakeSourceManager.h"

#include "platform/messages/Msg.h"

#include <algorithm>
#include <cstring>

namespace {

class CProxy : public ISourceManager
{
public:
    explicit CProxy(CFakeSourceManager &fake)
        : m_fake(fake)
    {
        ++m_fake.m_loads;
    }
    // The fake must outlive its proxies, since even their destruction writes to it.
    ~CProxy() override { ++m_fake.m_unloads; }
    TW_UINT16 Entry(TW_IDENTITY *origin,
                    TW_IDENTITY *dest,
                    TW_UINT32 dg,
                    TW_UINT16 dat,
                    TW_UINT16 msg,
                    TW_MEMREF data) override
    {
        return m_fake.Entry(origin, dest, dg, dat, msg, data);
    }

private:
    CFakeSourceManager &m_fake;
};

} // namespace

void CFakeSourceManager::Script(TW_UINT32 dg,
                                TW_UINT16 dat,
                                TW_UINT16 msg,
                                std::vector<TW_UINT16> codes)
{
    // A repeated Script call for the same key appends: scripting {A} and then {B} answers A, B and
    // after that success.
    auto &queue = m_script[{dg, dat, msg}];
    queue.insert(queue.end(), codes.begin(), codes.end());
}

std::vector<std::pair<TW_UINT16, TW_UINT16>> CFakeSourceManager::Sequence() const
{
    std::vector<std::pair<TW_UINT16, TW_UINT16>> seq;
    for (const Call &call : m_calls) {
        // How many window messages and status queries occur would otherwise change the sequence a
        // test compares.
        if (call.dat != DAT_STATUS && call.dat != DAT_EVENT)
            seq.emplace_back(call.dat, call.msg);
    }
    return seq;
}

std::function<std::unique_ptr<ISourceManager>()> CFakeSourceManager::Loader()
{
    return [this] { return std::make_unique<CProxy>(*this); };
}

TW_UINT16 CFakeSourceManager::Entry(TW_IDENTITY *origin,
                                    TW_IDENTITY *dest,
                                    TW_UINT32 dg,
                                    TW_UINT16 dat,
                                    TW_UINT16 msg,
                                    TW_MEMREF data)
{
    Q_UNUSED(origin);
    Call call;
    call.dg = dg;
    call.dat = dat;
    call.msg = msg;
    call.toSource = dest != nullptr;
    // The container's values are copied now, because the caller may free the container once the
    // call returns.
    if (dat == DAT_CAPABILITY && data) {
        const auto *cap = static_cast<TW_CAPABILITY *>(data);
        call.cap = cap->Cap;
        if (cap->hContainer) {
            call.itemType = cap->hContainer->ItemType;
            call.item = cap->hContainer->Item;
        }
    }
    m_calls.push_back(call);

    TW_UINT16 rc = TWRC_SUCCESS;
    // A scripted code is used up even by DAT_STATUS and DAT_EVENT, which then return their own
    // code.
    auto it = m_script.find({dg, dat, msg});
    if (it != m_script.end() && !it->second.empty()) {
        rc = it->second.front();
        it->second.pop_front();
    }

    switch (dat) {
    case DAT_STATUS:
        static_cast<TW_STATUS *>(data)->ConditionCode = m_condition;
        return TWRC_SUCCESS;
    case DAT_EVENT: {
        auto *event = static_cast<TW_EVENT *>(data);
        if (event->pEvent && event->pEvent->message == kEventMessage) {
            event->TWMessage = TW_UINT16(event->pEvent->wParam);
            return TWRC_DSEVENT;
        }
        event->TWMessage = MSG_NULL;
        return TWRC_NOTDSEVENT;
    }
    case DAT_PENDINGXFERS: {
        auto *pending = static_cast<TW_PENDINGXFERS *>(data);
        pending->Count = 0;
        // Only MSG_ENDXFER uses up a count: with {2, 1} queued, three such calls report 2, 1 and
        // 0.
        if (msg == MSG_ENDXFER && !m_pendingAfterEnd.empty()) {
            pending->Count = m_pendingAfterEnd.front();
            m_pendingAfterEnd.pop_front();
        }
        return rc;
    }
    case DAT_IMAGENATIVEXFER:
        if (rc == TWRC_SUCCESS)
            rc = TWRC_XFERDONE;
        // A scripted failure or cancel leaves the caller's image and the queue as they were.
        if (rc == TWRC_XFERDONE) {
            *static_cast<QImage *>(data) = m_nativeImages.empty() ? m_nativeImage
                                                                  : m_nativeImages.front();
            if (!m_nativeImages.empty())
                m_nativeImages.pop_front();
        }
        return rc;
    case DAT_SETUPMEMXFER:
        static_cast<TW_SETUPMEMXFER *>(data)->Preferred = m_preferred;
        // Rewinds the picture, so each transfer that begins with a setup starts at its first row.
        m_memoryOffset = 0;
        return rc;
    case DAT_IMAGEINFO:
        *static_cast<TW_IMAGEINFO *>(data) = m_imageInfo;
        return rc;
    case DAT_IMAGEMEMXFER: {
        if (rc != TWRC_SUCCESS)
            return rc;
        auto *block = static_cast<TW_IMAGEMEMXFER *>(data);
        const TW_UINT32 left = TW_UINT32(m_memoryImage.size()) - m_memoryOffset;
        // With 3 rows of 100 bytes, 2 rows a block and a 250-byte buffer, the first call gives 200
        // bytes and TWRC_SUCCESS, the second 100 bytes at YOffset 2 and TWRC_XFERDONE.
        const TW_UINT32 want
            = std::min({left, m_rowsPerBlock * m_bytesPerRow, block->Memory.Length});
        if (want && block->Memory.TheMem)
            std::memcpy(block->Memory.TheMem, m_memoryImage.data() + m_memoryOffset, want);
        block->BytesPerRow = m_bytesPerRow;
        block->Rows = m_bytesPerRow ? want / m_bytesPerRow : 0;
        block->YOffset = m_bytesPerRow ? m_memoryOffset / m_bytesPerRow : 0;
        block->BytesWritten = want;
        m_memoryOffset += want;
        return m_memoryOffset >= m_memoryImage.size() ? TWRC_XFERDONE : TWRC_SUCCESS;
    }
    case DAT_IMAGEFILEXFER:
        return rc == TWRC_SUCCESS ? TWRC_XFERDONE : rc;
    default:
        return rc;
    }
}
