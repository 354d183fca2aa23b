/*
 * Runs a scan session as a state machine: the opening steps each check m_nState, send a call
 * through CallDSM and move up through SetState only when it succeeded. BeginAcquire chains those
 * steps. After that the images are driven by ProcessEvent, which starts TransferImages when the
 * source announces one. Each pass of that loop runs a single transfer method, and EndTransfer
 * stores the remaining count in m_pending, which decides whether another pass follows. DropToState
 * walks down again by calling the closing step that fits the current state.
 */
#include "Twain.h"

#include "platform/messages/Msg.h"

#include <cstdlib>

// The identity filled in here goes along with each CallDSM, so it has to be complete before the
// first call. The protocol fields announce TWAIN 1.8.
CTwain::CTwain(SourceManagerLoader loader)
    : m_loader(std::move(loader))
{
    m_appId.Version.MajorNum = 1;
    m_appId.Version.MinorNum = 0;
    m_appId.Version.Language = 13;
    m_appId.Version.Country = 1;
    m_appId.ProtocolMajor = 1;
    m_appId.ProtocolMinor = 8;
    m_appId.SupportedGroups = DF_APP_GROUPS;
    m_appId.Manufacturer = QStringLiteral("Orvane");
    m_appId.ProductFamily = QStringLiteral("CTwain application");
    m_appId.ProductName = QStringLiteral("TWAIN Application");
}

CTwain::~CTwain()
{
    // The result is ignored: if a step fails the descent stops early, and m_dsm is still released
    // when the members are destroyed.
    DropToState(1);
}

void CTwain::SetState(int state)
{
    // Hooks hear of real changes only; setting the current state again is silent. The field is
    // written before the hook runs, so GetState inside OnStateChange gives the new state.
    if (state == m_nState)
        return;
    m_nState = state;
    OnStateChange(state);
}

TW_UINT16 CTwain::CallDSM(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data, bool toSource)
{
    // Without a manager the call fails at once and m_condition keeps its earlier value.
    if (!m_dsm) {
        m_rc = TWRC_FAILURE;
        return m_rc;
    }
    m_rc = m_dsm->Entry(&m_appId, toSource ? &m_sourceId : nullptr, dg, dat, msg, data);
    // The status request goes straight to Entry, not through CallDSM, so m_rc still holds the code
    // of the call that failed. Below state 3 the manager is not open and is not asked. In state 3
    // the question goes to the manager, from 4 on to the source.
    if (m_rc == TWRC_FAILURE && dat != DAT_STATUS && dat != DAT_EVENT && m_nState >= 3) {
        TW_STATUS status;
        m_dsm->Entry(&m_appId,
                     m_nState >= 4 ? &m_sourceId : nullptr,
                     DG_CONTROL,
                     DAT_STATUS,
                     MSG_GET,
                     &status);
        m_condition = status.ConditionCode;
    }
    return m_rc;
}

BOOL CTwain::LoadSourceManager()
{
    // Acts in state 1 only; with a manager already loaded the loader is not run again and the
    // answer is TRUE.
    if (m_nState == 1 && m_loader) {
        m_dsm = m_loader();
        if (m_dsm)
            SetState(2);
    }
    return m_nState > 1;
}

BOOL CTwain::OpenSourceManager(HWND wnd)
{
    if (!LoadSourceManager())
        return FALSE;
    if (m_nState == 2) {
        HWND parent = window(wnd);
        if (CallDSM(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent, false) == TWRC_SUCCESS)
            SetState(3);
    }
    return m_nState > 2;
}

BOOL CTwain::SelectSource(HWND wnd)
{
    // DropToState only goes down, so a session that was already at 3 or higher keeps its state,
    // while one started at 1 ends at 1 again.
    const int saved = m_nState;
    BOOL chosen = FALSE;
    if (!OpenSourceManager(wnd)) {
        OnError(kErrorManager);
    } else {
        TW_IDENTITY source;
        // The default source is put into the identity first, and the same structure is then handed
        // to the selection. The result of this request is not checked, so a missing default does
        // not prevent choosing.
        CallDSM(DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &source, false);
        chosen = CallDSM(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &source, false) == TWRC_SUCCESS;
    }
    DropToState(saved, wnd);
    return chosen;
}

BOOL CTwain::OpenDefaultSource()
{
    if (m_nState == 3) {
        // Id 0 and no product name: the manager's default source.
        m_sourceId = TW_IDENTITY();
        // The source is not open yet, so the call is addressed to the manager and the identity
        // travels as data. From state 4 on m_sourceId is the destination of the calls made with
        // toSource.
        if (CallDSM(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &m_sourceId, false) == TWRC_SUCCESS)
            SetState(4);
    }
    return m_nState == 4;
}

BOOL CTwain::SetCapability(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 value)
{
    if (m_nState != 4) {
        OnError(kErrorCapability);
        return FALSE;
    }
    // The container lives on the stack and the capability only points to it, so it is valid just
    // for the duration of this call.
    TW_ONEVALUE one;
    one.ItemType = itemType;
    one.Item = value;
    TW_CAPABILITY capability;
    capability.Cap = cap;
    capability.ConType = TWON_ONEVALUE;
    capability.hContainer = &one;
    return CallDSM(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability, true) == TWRC_SUCCESS;
}

BOOL CTwain::SetDocumentSource(const QString &name)
{
    if (m_nState != 4) {
        OnError(kErrorCapability);
        return FALSE;
    }
    // The data argument is a non-const pointer, so a local copy is passed instead of the caller's
    // string.
    QString value = name;
    return CallDSM(DG_CONTROL, DAT_DOCUMENTSOURCE, MSG_SET, &value, true) == TWRC_SUCCESS;
}

BOOL CTwain::SetPixelType(TW_UINT16 type)
{
    return SetCapability(ICAP_PIXELTYPE, TWTY_UINT16, type);
}

BOOL CTwain::SetResolution(double dpi)
{
    const TW_UINT32 item = Fix32ToItem(FloatToFix32(dpi));
    // Both results are taken before they are combined; writing the calls inside the && would skip
    // the vertical resolution when the horizontal one is refused.
    const BOOL x = SetCapability(ICAP_XRESOLUTION, TWTY_FIX32, item);
    const BOOL y = SetCapability(ICAP_YRESOLUTION, TWTY_FIX32, item);
    return x && y;
}

BOOL CTwain::EnableSource(HWND wnd)
{
    // Above 4 the source is already enabled and that counts as success; below 4 there is no open
    // source and the answer is FALSE.
    if (m_nState != 4)
        return m_nState > 4;
    // The result is not checked: TransferImages picks its method from m_nXferMech whether or not
    // the source took the value.
    SetCapability(ICAP_XFERMECH, TWTY_UINT16, TW_UINT32(m_nXferMech));
    m_ui.ShowUI = m_bShowUI ? 1 : 0;
    m_ui.ModalUI = 0;
    m_ui.hParent = window(wnd);
    // TWRC_CHECKSTATUS also means that the source is enabled, only with some setting not followed
    // exactly. m_ui is a member because DisableSource passes the same structure again.
    const TW_UINT16 rc = CallDSM(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &m_ui, true);
    if (rc == TWRC_SUCCESS || rc == TWRC_CHECKSTATUS)
        SetState(5);
    return m_nState == 5;
}

BOOL CTwain::BeginAcquire(HWND wnd)
{
    // Each block below tests the state anew, so a start from 1 runs through all three and a start
    // from 4 only enables, without negotiating. From 5 on nothing is done and the answer is TRUE.
    const int saved = m_nState;
    if (m_nState < 3 && !OpenSourceManager(wnd)) {
        OnError(kErrorManager);
        DropToState(saved, wnd);
        return FALSE;
    }
    // Negotiation runs only after the source has opened, since SetCapability is refused outside
    // state 4.
    if (m_nState == 3 && (!OpenDefaultSource() || !NegotiateCapabilities())) {
        OnError(kErrorSource);
        DropToState(saved, wnd);
        return FALSE;
    }
    if (m_nState == 4 && !EnableSource(wnd)) {
        OnError(kErrorEnable);
        DropToState(saved, wnd);
        return FALSE;
    }
    return TRUE;
}

BOOL CTwain::ProcessEvent(MSG &msg)
{
    if (m_nState < 5)
        return FALSE;
    TW_EVENT event;
    event.pEvent = &msg;
    const TW_UINT16 rc = CallDSM(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event, true);
    // The source's message is looked at whatever the return code is; the code only decides whether
    // the caller should drop the window message.
    switch (event.TWMessage) {
    case MSG_XFERREADY:
        // The state must be 6 before the loop starts, because the transfer methods go from 6 to 7.
        // The transfers run inside this call, before ProcessEvent returns.
        SetState(6);
        TransferImages();
        break;
    case MSG_CLOSEDSREQ:
        // DisableSource acts in state 5 only, so a close request that arrives at 6 is brought
        // there first.
        SetState(5);
        StopSource();
        break;
    default:
        break;
    }
    return rc == TWRC_DSEVENT;
}

void CTwain::TransferImages()
{
    do {
        // Compared after the pass to see whether a transfer really began. With three images
        // EndTransfer reports 2, 1 and 0: the state is 6 twice, so the loop goes on, then 5, which
        // ends it.
        const int before = m_nTransfers;
        switch (m_nXferMech) {
        case TWSX_FILE:
            TransferFile();
            break;
        case TWSX_MEMORY:
            TransferMemory();
            break;
        default:
            TransferNative();
            break;
        }
        // TransferFile returns in state 7 when the file did not complete. The descent ends that
        // transfer and discards the images still pending.
        if (m_nState > 6) {
            DropToState(5);
            return;
        }
        // A transfer that failed before it began leaves the state at 6, and nothing else
        // would ever change it: give up the pending images instead of asking again forever.
        if (m_nState == 6 && m_nTransfers == before) {
            ResetTransfers();
            return;
        }
        if (m_nState == 6 && m_pending.Count == TW_PENDINGXFERS::kUnknown)
            return;
    } while (m_nState == 6);
}

void CTwain::TransferNative()
{
    QImage dib;
    const TW_UINT16 rc = CallDSM(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib, true);
    // These three codes mean that the transfer began, so it has to be ended, even when cancelled.
    // Any other code leaves the state at 6, where EndTransfer does nothing and TransferImages
    // resets.
    if (rc == TWRC_SUCCESS || rc == TWRC_XFERDONE || rc == TWRC_CANCEL) {
        ++m_nTransfers;
        SetState(7);
    }
    if (rc != TWRC_XFERDONE)
        dib = QImage();
    // The transfer is ended before the hook gets the picture, so OnNativeImage runs in state 5 or
    // 6. It is also called after a failure, with a null image.
    EndTransfer();
    PumpMessages();
    OnNativeImage(dib);
}

void CTwain::TransferMemory()
{
    TW_SETUPMEMXFER setup;
    // The early returns up to the buffer leave state and counter untouched, so TransferImages
    // gives up the pending images; OnMemoryDone is not called for them.
    if (CallDSM(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup, true) != TWRC_SUCCESS)
        return;
    TW_IMAGEINFO info;
    if (CallDSM(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info, true) != TWRC_SUCCESS)
        return;
    if (!OnImageInfo(info))
        return;
    TW_IMAGEMEMXFER block;
    if (!AllocTransferBuffer(setup.Preferred, &block.Memory)) {
        FreeTransferBuffer(&block.Memory);
        return;
    }
    // What the image needs in all, when its height is known: a block past it is cut.
    const TW_UINT32 width = info.ImageWidth > 0 ? TW_UINT32(info.ImageWidth) : 0;
    const TW_UINT32 bits = info.BitsPerPixel > 0 ? TW_UINT32(info.BitsPerPixel) : 0;
    // Bits are rounded up to whole bytes: 1700 pixels of 1 bit make 1707 / 8 = 213 bytes. The
    // 64-bit type keeps the products from wrapping.
    const quint64 rowBytes = (quint64(width) * bits + 7) / 8;
    // Zero stands for an unknown height or row size and switches the limit below off.
    const quint64 total = info.ImageLength > 0 ? rowBytes * quint64(info.ImageLength) : 0;
    quint64 received = 0;
    BOOL complete = FALSE;
    for (;;) {
        const TW_UINT16 rc = CallDSM(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &block, true);
        if (rc == TWRC_SUCCESS || rc == TWRC_XFERDONE || rc == TWRC_CANCEL) {
            // Only the first accepted block makes the change to 7, so an image of many blocks
            // counts as one transfer.
            if (m_nState == 6) {
                ++m_nTransfers;
                SetState(7);
            }
        }
        if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE)
            break;
        // The count comes from the source; it is limited to the buffer length held in the block
        // before OnMemoryBlock divides it into rows.
        if (block.BytesWritten > block.Memory.Length)
            block.BytesWritten = block.Memory.Length;
        // With a total of 1000 and 900 received, a block of 200 is cut to 100; later blocks are
        // cut to 0.
        if (total && received + block.BytesWritten > total)
            block.BytesWritten = TW_UINT32(total - received);
        OnMemoryBlock(block, TW_UINT32(received));
        received += block.BytesWritten;
        // The last block carries data as well, so the test comes after it has been handed on.
        if (rc == TWRC_XFERDONE) {
            complete = TRUE;
            break;
        }
    }
    // The buffer is gone before OnMemoryDone runs; a subclass must copy what it needs during
    // OnMemoryBlock or OnMemoryRow.
    FreeTransferBuffer(&block.Memory);
    EndTransfer();
    PumpMessages();
    OnMemoryDone(complete);
}

void CTwain::OnMemoryBlock(const TW_IMAGEMEMXFER &block, TW_UINT32 received)
{
    Q_UNUSED(received);
    // A row size of zero would divide by zero below.
    if (!block.BytesPerRow || !block.Memory.TheMem)
        return;
    const auto *data = static_cast<const BYTE *>(block.Memory.TheMem);
    // Only whole rows that were really written count: 1000 bytes at 300 a row give 3 rows, even if
    // Rows says 4.
    const TW_UINT32 rows = std::min<TW_UINT32>(block.Rows, block.BytesWritten / block.BytesPerRow);
    for (TW_UINT32 i = 0; i < rows; ++i) {
        // YOffset makes the row number relative to the image, not the block. FALSE from the hook
        // ends this block only; the next one is offered again.
        if (!OnMemoryRow(block.YOffset + i,
                         data + quint64(i) * block.BytesPerRow,
                         block.BytesPerRow))
            break;
    }
}

BOOL CTwain::AllocTransferBuffer(TW_UINT32 size, TW_MEMORY *memory)
{
    // A size of zero counts as a failure. An override that allocates in another way must also
    // override FreeTransferBuffer, which uses free.
    memory->TheMem = size ? std::malloc(size) : nullptr;
    memory->Length = memory->TheMem ? size : 0;
    memory->Flags = TWMF_APPOWNS | TWMF_POINTER;
    return memory->TheMem != nullptr;
}

void CTwain::FreeTransferBuffer(TW_MEMORY *memory)
{
    std::free(memory->TheMem);
    // Clearing the pointer makes a second call harmless.
    memory->TheMem = nullptr;
    memory->Length = 0;
}

void CTwain::TransferFile()
{
    TW_SETUPFILEXFER setup;
    if (CallDSM(DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, &setup, true) != TWRC_SUCCESS)
        return;
    if (!OnSetupFile(setup))
        return;
    if (CallDSM(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup, true) != TWRC_SUCCESS) {
        OnFileDone(FALSE, setup);
        return;
    }
    // No data is passed: the file name and format were set by the call before.
    const TW_UINT16 rc = CallDSM(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr, true);
    if (rc == TWRC_SUCCESS || rc == TWRC_XFERDONE || rc == TWRC_CANCEL) {
        ++m_nTransfers;
        SetState(7);
    }
    // OnFileDone is called here with the transfer not yet ended; TransferImages then steps down
    // from 7, or resets if the state is still 6.
    if (rc != TWRC_XFERDONE) {
        OnFileDone(FALSE, setup);
        return;
    }
    EndTransfer();
    PumpMessages();
    OnFileDone(TRUE, setup);
}

void CTwain::StopSource()
{
    DisableSource();
    // If disabling failed, CloseSource tries it once more through DropToState.
    CloseSource();
}

BOOL CTwain::EndTransfer()
{
    if (m_nState == 7) {
        m_pending = TW_PENDINGXFERS();
        const bool ok = CallDSM(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &m_pending, true)
                        == TWRC_SUCCESS;
        // A failed call is treated like a count of zero and leads to 5, so state 7 is always left.
        // TransferImages reads m_pending afterwards.
        SetState(ok && m_pending.Count ? 6 : 5);
    }
    return m_nState < 7;
}

BOOL CTwain::ResetTransfers()
{
    // Ending a transfer belongs to state 7 only: from 6 the reset alone is sent.
    if (m_nState == 7)
        EndTransfer();
    // The EndTransfer above may already have reached 5, and then no reset is sent. If the reset
    // fails the state stays at 6 and the answer is FALSE.
    if (m_nState == 6) {
        m_pending = TW_PENDINGXFERS();
        if (CallDSM(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &m_pending, true) == TWRC_SUCCESS)
            SetState(5);
    }
    return m_nState < 6;
}

BOOL CTwain::DisableSource()
{
    if (m_nState == 5) {
        if (CallDSM(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &m_ui, true) == TWRC_SUCCESS)
            SetState(4);
    }
    return m_nState < 5;
}

BOOL CTwain::CloseSource()
{
    // This does not recurse without end: DropToState(4) stops as soon as it reaches 4 and so never
    // calls CloseSource.
    if (m_nState > 4 && !DropToState(4))
        return FALSE;
    if (m_nState == 4) {
        if (CallDSM(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &m_sourceId, false) == TWRC_SUCCESS)
            SetState(3);
    }
    return m_nState < 4;
}

BOOL CTwain::CloseSourceManager(HWND wnd)
{
    if (m_nState > 3 && !DropToState(3, wnd))
        return FALSE;
    if (m_nState == 3) {
        HWND parent = window(wnd);
        if (CallDSM(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent, false) == TWRC_SUCCESS)
            SetState(2);
    }
    return m_nState < 3;
}

BOOL CTwain::UnloadSourceManager()
{
    if (m_nState == 2) {
        // Only from state 2, when the manager has been closed; releasing the pointer destroys it.
        m_dsm.reset();
        SetState(1);
    }
    return m_nState == 1;
}

BOOL CTwain::DropToState(int state, HWND wnd)
{
    // A target at or above the current state is met at once and gives TRUE. A step may skip a
    // state: with no images left, 7 goes straight to 5.
    while (m_nState > state) {
        const int before = m_nState;
        switch (m_nState) {
        case 7:
            EndTransfer();
            break;
        case 6:
            ResetTransfers();
            break;
        case 5:
            DisableSource();
            break;
        case 4:
            CloseSource();
            break;
        case 3:
            CloseSourceManager(wnd);
            break;
        default:
            UnloadSourceManager();
            break;
        }
        // A closing step that fails leaves the state unchanged; without this test the loop would
        // repeat it forever.
        if (m_nState >= before)
            return FALSE;
    }
    return TRUE;
}
