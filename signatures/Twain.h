#pragma once

#include "VessikExport.h"

#include "platform/base/WinTypes.h"
#include "platform/scan/SourceManager.h"

#include <QImage>

#include <functional>
#include <memory>

struct MSG;

// An acquisition client of a TWAIN-shaped source manager: loads the manager, lets the user
// choose a source, opens and enables it, takes the source's events from the owner window's
// messages, transfers the images and walks the states back down. Every step depends on the
// state, so that any step can be undone by stepping down to an earlier one:
//   1 nothing loaded, 2 manager loaded, 3 manager open, 4 source open, 5 source enabled,
//   6 transfer ready, 7 transferring.
// A window uses it as a second base and overrides the virtual hooks; its message handler gives
// every message to ProcessEvent first and drops the ones that the source claims.
class VESSIK_EXPORT CTwain
{
public:
    // "Loading" the source manager: makes one; null when there is none.
    using SourceManagerLoader = std::function<std::unique_ptr<ISourceManager>()>;

    // Codes given to OnError.
    static constexpr int kErrorManager = 0;
    static constexpr int kErrorSource = 1;
    static constexpr int kErrorEnable = 2;
    static constexpr int kErrorCapability = 3;

    explicit CTwain(SourceManagerLoader loader);
    // Steps down to state 1 (the hooks of a subclass are gone by then and are not called).
    virtual ~CTwain();
    CTwain(const CTwain &) = delete;
    CTwain &operator=(const CTwain &) = delete;

    BOOL LoadSourceManager();
    BOOL OpenSourceManager(HWND wnd = 0);
    // The manager's selection dialog; its choice becomes the default source. Returns to the
    // state it started in; TRUE when a source was chosen.
    BOOL SelectSource(HWND wnd = 0);
    BOOL OpenDefaultSource();
    // Only in state 4 (else OnError(kErrorCapability)); a one-value container.
    BOOL SetCapability(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 value);
    BOOL SetPixelType(TW_UINT16 type);
    // The scanner's document source by the name it gives it (DAT_DOCUMENTSOURCE); state 4 only.
    BOOL SetDocumentSource(const QString &name);
    // Both directions; TRUE only when both were taken.
    BOOL SetResolution(double dpi);
    BOOL EnableSource(HWND wnd = 0);
    // Opens the manager and the default source, negotiates and enables it; the images then
    // come through ProcessEvent. A failure reports OnError and returns to the starting state.
    BOOL BeginAcquire(HWND wnd = 0);
    // From state 5 on: TRUE when the message was the source's.
    BOOL ProcessEvent(MSG &msg);

    BOOL DisableSource();
    BOOL CloseSource();
    BOOL CloseSourceManager(HWND wnd = 0);
    BOOL UnloadSourceManager();
    BOOL EndTransfer();
    BOOL ResetTransfers();
    // Undoes one state after the other; FALSE when a step failed (the descent stops there).
    BOOL DropToState(int state, HWND wnd = 0);

    int GetState() const { return m_nState; }
    TW_UINT16 GetLastReturnCode() const { return m_rc; }
    // The condition code fetched after the last failed call.
    TW_UINT16 GetLastConditionCode() const { return m_condition; }
    void SetShowInterface(BOOL show) { m_bShowUI = show; }
    // TWSX_NATIVE, TWSX_FILE or TWSX_MEMORY.
    void SetTransferMechanism(int mech) { m_nXferMech = mech; }
    // The window used when a call names none.
    void SetOwnerWindow(HWND wnd) { m_hOwner = wnd; }

    const TW_IDENTITY &AppIdentity() const { return m_appId; }
    const TW_IDENTITY &SourceIdentity() const { return m_sourceId; }

protected:
    virtual BOOL NegotiateCapabilities() { return TRUE; }
    // Transfers while images are pending, with the transfer of the current mechanism. A source
    // that scans on while its pictures are taken (a document feeder) reports an unknown count
    // while more may come and announces each with another MSG_XFERREADY: the loop then leaves
    // the state at 6 and the next announcement goes on with the transfers.
    virtual void TransferImages();
    virtual void TransferFile();
    virtual void TransferMemory();
    virtual void TransferNative();
    // On MSG_CLOSEDSREQ: disable and close the source.
    virtual void StopSource();
    // A native transfer's picture; a null image when the transfer gave none.
    virtual void OnNativeImage(const QImage &dib) { Q_UNUSED(dib); }
    virtual BOOL OnImageInfo(const TW_IMAGEINFO &info)
    {
        Q_UNUSED(info);
        return TRUE;
    }
    // Calls OnMemoryRow for each row of the block; received is what came before it.
    virtual void OnMemoryBlock(const TW_IMAGEMEMXFER &block, TW_UINT32 received);
    virtual BOOL OnMemoryRow(TW_UINT32 row, const BYTE *data, TW_UINT32 bytes)
    {
        Q_UNUSED(row);
        Q_UNUSED(data);
        Q_UNUSED(bytes);
        return TRUE;
    }
    virtual void OnMemoryDone(BOOL complete) { Q_UNUSED(complete); }
    virtual BOOL AllocTransferBuffer(TW_UINT32 size, TW_MEMORY *memory);
    virtual void FreeTransferBuffer(TW_MEMORY *memory);
    // Fill in the file name and format; FALSE skips the transfer.
    virtual BOOL OnSetupFile(TW_SETUPFILEXFER &setup)
    {
        Q_UNUSED(setup);
        return TRUE;
    }
    virtual void OnFileDone(BOOL ok, const TW_SETUPFILEXFER &setup)
    {
        Q_UNUSED(ok);
        Q_UNUSED(setup);
    }
    virtual void OnStateChange(int state) { Q_UNUSED(state); }
    virtual void OnError(int code) { Q_UNUSED(code); }
    // Lets pending messages through between transfers. The sources of this system hand over
    // the whole picture before they announce it, so there is nothing to wait for, and running
    // the owner's handlers inside the transfer loop (one of which closes the source) would
    // pull the state from under it: nothing by default.
    virtual void PumpMessages() {}

    void SetState(int state);
    // One call through the entry point; to the open source when toSource. After a failure
    // (other than of DAT_STATUS and DAT_EVENT) the condition code is fetched.
    TW_UINT16 CallDSM(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data, bool toSource);

private:
    HWND window(HWND wnd) const { return wnd ? wnd : m_hOwner; }

    SourceManagerLoader m_loader;
    std::unique_ptr<ISourceManager> m_dsm;
    int m_nState = 1;
    TW_UINT16 m_rc = TWRC_SUCCESS;
    TW_UINT16 m_condition = TWCC_SUCCESS;
    TW_IDENTITY m_appId;
    TW_IDENTITY m_sourceId;
    TW_USERINTERFACE m_ui;
    BOOL m_bShowUI = TRUE;
    TW_PENDINGXFERS m_pending;
    HWND m_hOwner = 0;
    int m_nXferMech = TWSX_NATIVE;
    // Transfers that reached state 7: a transfer that did not leaves the loop.
    int m_nTransfers = 0;
};
