/*
 * Drives the acquisition state machine of CTwain, from state 1 (nothing loaded) to state 7
 * (transferring), against a scripted source manager. A test sets the answers the fake gives,
 * starts an acquisition with BeginAcquire, then feeds it source messages through ProcessEvent. It
 * checks three records against each other: the calls that reached the fake, the state the object
 * ended in, and what the overridden callbacks received. Scripts for a transfer have to be set
 * before the message that starts it, because ProcessEvent runs the transfer before it returns.
 */
#include "signatures/Twain.h"

#include "platform/messages/Msg.h"
#include "platform/scan/FakeSourceManager.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Step = std::pair<TW_UINT16, TW_UINT16>; // (DAT, MSG)

// Records what the base class reports through its virtual callbacks, so that a test can compare it
// after the call. Its NegotiateCapabilities sends nothing, so the capability calls the fake sees
// during BeginAcquire come from the base class alone.
class CTestTwain : public CTwain
{
public:
    explicit CTestTwain(SourceManagerLoader loader)
        : CTwain(std::move(loader))
    {}

    // Into state 7 as a native transfer gets there, without ending it.
    void EnterTransfer()
    {
        // The states are set by hand around a real transfer call, so the fake has seen a transfer
        // begin while no MSG_ENDXFER has followed. That leaves the object in state 7, which
        // ProcessEvent passes through but does not stop in.
        SetState(6);
        QImage dib;
        CallDSM(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib, true);
        SetState(7);
    }

    // FALSE makes an acquisition fail after the source was opened, though no call to the source
    // failed.
    BOOL negotiate = TRUE;
    std::vector<int> errors;
    std::vector<int> states;
    std::vector<QImage> images;
    std::vector<std::pair<TW_UINT32, QByteArray>> rows;
    // Empty until the callback runs, which keeps "never told" apart from "told FALSE".
    std::optional<BOOL> memoryDone;
    std::optional<BOOL> fileDone;

protected:
    BOOL NegotiateCapabilities() override { return negotiate; }
    void OnError(int code) override { errors.push_back(code); }
    void OnStateChange(int state) override { states.push_back(state); }
    void OnNativeImage(const QImage &dib) override { images.push_back(dib); }
    BOOL OnMemoryRow(TW_UINT32 row, const BYTE *data, TW_UINT32 bytes) override
    {
        // The bytes are copied, since the pointer is only known to be good during the callback
        // while the tests read the rows after the transfer has ended.
        rows.emplace_back(row, QByteArray(reinterpret_cast<const char *>(data), int(bytes)));
        return TRUE;
    }
    void OnMemoryDone(BOOL complete) override { memoryDone = complete; }
    void OnFileDone(BOOL ok, const TW_SETUPFILEXFER &) override { fileDone = ok; }
};

// The fake's own message number marks the event as the source's; the TWAIN message travels in the
// third field.
MSG SourceEvent(TW_UINT16 twainMessage)
{
    return MSG(1, CFakeSourceManager::kEventMessage, twainMessage, 0);
}

class TwainTest : public ::testing::Test
{
protected:
    // The fake is declared first so that it is destroyed last: the destructor of CTwain still
    // closes and unloads the manager through it.
    CFakeSourceManager fake;
    CTestTwain twain{fake.Loader()};

    // Leaves the source enabled in state 5 with an empty call list, so a test's expected sequence
    // starts at its own first action. The recorded states are not cleared and still begin with 2,
    // 3, 4, 5. A failed ASSERT here returns from this helper only, and the test that called it
    // runs on.
    void Enable()
    {
        ASSERT_TRUE(twain.BeginAcquire(7));
        ASSERT_EQ(twain.GetState(), 5);
        fake.m_calls.clear();
    }
};

TEST_F(TwainTest, AcquireOpensTheDefaultSourceAndEnablesIt)
{
    EXPECT_TRUE(twain.BeginAcquire(7));
    EXPECT_EQ(twain.GetState(), 5);
    EXPECT_EQ(fake.Sequence(),
              (std::vector<Step>{{DAT_PARENT, MSG_OPENDSM},
                                 {DAT_IDENTITY, MSG_OPENDS},
                                 {DAT_CAPABILITY, MSG_SET},
                                 {DAT_USERINTERFACE, MSG_ENABLEDS}}));
    // The third call is the capability set: the transfer mechanism is agreed before the source is
    // enabled.
    EXPECT_EQ(fake.m_calls[2].cap, ICAP_XFERMECH);
    EXPECT_EQ(twain.states, (std::vector<int>{2, 3, 4, 5}));
    EXPECT_TRUE(twain.errors.empty());
}

// TWRC_CHECKSTATUS is not TWRC_SUCCESS, so a plain comparison with success would wrongly treat the
// enabled source as a failure.
TEST_F(TwainTest, EnableAnsweredWithCheckStatusCountsAsEnabled)
{
    fake.Script(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, {TWRC_CHECKSTATUS});
    EXPECT_TRUE(twain.BeginAcquire(7));
    EXPECT_EQ(twain.GetState(), 5);
}

TEST_F(TwainTest, SetResolutionSendsBothDirectionsAsFix32)
{
    ASSERT_TRUE(twain.OpenSourceManager(7));
    ASSERT_TRUE(twain.OpenDefaultSource());
    fake.m_calls.clear();
    EXPECT_TRUE(twain.SetResolution(200));
    ASSERT_EQ(fake.m_calls.size(), 2u);
    EXPECT_EQ(fake.m_calls[0].cap, ICAP_XRESOLUTION);
    EXPECT_EQ(fake.m_calls[1].cap, ICAP_YRESOLUTION);
    for (const auto &call : fake.m_calls) {
        EXPECT_TRUE(call.toSource);
        EXPECT_EQ(call.itemType, TWTY_FIX32);
        // A FIX32 keeps its whole part in the low 16 bits and its fraction in the high 16: 200 is
        // 0x00C8 with fraction 0, hence 0x000000C8.
        EXPECT_EQ(call.item, 0x000000C8u);
    }
    // One direction refused: false, and the other is still sent.
    fake.Script(DG_CONTROL, DAT_CAPABILITY, MSG_SET, {TWRC_FAILURE});
    // The script holds a single failure, used up by the first direction, so the SetPixelType that
    // follows is answered normally.
    EXPECT_FALSE(twain.SetResolution(300));
    EXPECT_TRUE(twain.SetPixelType(TWPT_GRAY));
    EXPECT_EQ(fake.m_calls.back().cap, ICAP_PIXELTYPE);
    EXPECT_EQ(fake.m_calls.back().itemType, TWTY_UINT16);
}

// The state is checked before anything is sent: in state 1 the error is reported and the fake sees
// no call.
TEST_F(TwainTest, CapabilityOutsideState4IsAnError)
{
    EXPECT_FALSE(twain.SetPixelType(TWPT_GRAY));
    EXPECT_EQ(twain.errors, std::vector<int>{CTwain::kErrorCapability});
    EXPECT_TRUE(fake.m_calls.empty());
}

// Each failure of an acquisition reports its code and returns to the state it began in.
TEST(TwainAcquireFailure, ReportsAndReturnsToTheStartingState)
{
    struct Case
    {
        const char *name;
        bool noManager;
        // A dat of 0 scripts no failure; such a case fails through the loader or through negotiate
        // instead.
        TW_UINT16 dat, msg; // the call that fails
        BOOL negotiate;
        int error;
    };
    const Case cases[] = {
        {"no source manager", true, 0, 0, TRUE, CTwain::kErrorManager},
        {"manager does not open", false, DAT_PARENT, MSG_OPENDSM, TRUE, CTwain::kErrorManager},
        {"source does not open", false, DAT_IDENTITY, MSG_OPENDS, TRUE, CTwain::kErrorSource},
        {"negotiation refused", false, 0, 0, FALSE, CTwain::kErrorSource},
        {"source not enabled", false, DAT_USERINTERFACE, MSG_ENABLEDS, TRUE, CTwain::kErrorEnable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CFakeSourceManager fake;
        // A loader that returns a null pointer stands for a machine without a source manager. The
        // fake's own loader is then not used, so the load and unload counts compared below are
        // both 0.
        CTestTwain twain(c.noManager ? CTwain::SourceManagerLoader(
                             [] { return std::unique_ptr<ISourceManager>(); })
                                     : fake.Loader());
        twain.negotiate = c.negotiate;
        if (c.dat)
            fake.Script(DG_CONTROL, c.dat, c.msg, {TWRC_FAILURE});
        EXPECT_FALSE(twain.BeginAcquire(7));
        EXPECT_EQ(twain.errors, std::vector<int>{c.error});
        // The later cases fail further up, for instance with the source already open, and still
        // have to walk down to state 1, unloading the manager on the way.
        EXPECT_EQ(twain.GetState(), 1);
        EXPECT_EQ(fake.m_loads, fake.m_unloads);
    }
}

// After a failed call the condition is asked of the source from state 4 on, of the manager
// in state 3; a failure while opening the manager asks nobody.
TEST(TwainStatus, FetchedFromSourceOrManagerByState)
{
    struct Case
    {
        TW_UINT16 dat, msg;
        // Empty: no status call expected; false: the manager is asked; true: the source is asked.
        std::optional<bool> statusToSource;
    };
    const Case cases[] = {
        {DAT_PARENT, MSG_OPENDSM, std::nullopt},
        {DAT_IDENTITY, MSG_OPENDS, false},
        {DAT_USERINTERFACE, MSG_ENABLEDS, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.msg);
        CFakeSourceManager fake;
        fake.m_condition = TWCC_NODS;
        CTestTwain twain(fake.Loader());
        fake.Script(DG_CONTROL, c.dat, c.msg, {TWRC_FAILURE});
        twain.BeginAcquire(7);
        std::optional<bool> toSource;
        // Only the first status call counts, as the descent after the failure may make calls of
        // its own. It must come directly after the failed call, because a condition code describes
        // the latest failure and another call in between could replace it.
        for (size_t i = 0; i < fake.m_calls.size(); ++i) {
            if (fake.m_calls[i].dat == DAT_STATUS) {
                ASSERT_GT(i, 0u);
                EXPECT_EQ(fake.m_calls[i - 1].msg, c.msg);
                toSource = fake.m_calls[i].toSource;
                break;
            }
        }
        EXPECT_EQ(toSource, c.statusToSource);
        if (c.statusToSource) {
            EXPECT_EQ(twain.GetLastConditionCode(), TWCC_NODS);
        }
    }
}

// The fake answers each MSG_ENDXFER with the next count in the list. After the first picture it
// says 1, so the state goes from 7 back to 6 and the next transfer starts within the same
// ProcessEvent; after the second it says 0, and the state falls to 5. With the four states from
// Enable this gives 2, 3, 4, 5, then 6, 7, 6, 7, 5.
TEST_F(TwainTest, PendingImagesAreTransferredOneAfterTheOther)
{
    Enable();
    fake.m_nativeImage = QImage(4, 3, QImage::Format_Grayscale8);
    fake.m_pendingAfterEnd = {1, 0};
    MSG msg = SourceEvent(MSG_XFERREADY);
    EXPECT_TRUE(twain.ProcessEvent(msg));
    EXPECT_EQ(twain.GetState(), 5);
    ASSERT_EQ(twain.images.size(), 2u);
    EXPECT_EQ(twain.images[1].size(), QSize(4, 3));
    EXPECT_EQ(fake.Sequence(),
              (std::vector<Step>{{DAT_IMAGENATIVEXFER, MSG_GET},
                                 {DAT_PENDINGXFERS, MSG_ENDXFER},
                                 {DAT_IMAGENATIVEXFER, MSG_GET},
                                 {DAT_PENDINGXFERS, MSG_ENDXFER}}));
    EXPECT_EQ(twain.states, (std::vector<int>{2, 3, 4, 5, 6, 7, 6, 7, 5}));
}

// A feeder still scanning does not know how many pages are to come: the loop waits in state 6
// for its next announcement; the end comes as a count of 0 or as the source's close request.
TEST_F(TwainTest, ASourceThatScansOnAnnouncesEachPicture)
{
    for (bool closeRequest : {false, true}) {
        SCOPED_TRACE(closeRequest ? "close request" : "count 0");
        CFakeSourceManager fake;
        CTestTwain twain(fake.Loader());
        ASSERT_TRUE(twain.BeginAcquire(7));
        fake.m_pendingAfterEnd = {TW_PENDINGXFERS::kUnknown, TW_PENDINGXFERS::kUnknown, 0};
        if (closeRequest)
            fake.m_pendingAfterEnd.back() = TW_PENDINGXFERS::kUnknown;
        MSG ready = SourceEvent(MSG_XFERREADY);
        for (size_t page = 1; page <= 3; ++page) {
            // One announcement brings exactly one picture here, unlike a known count, where a
            // single message fetches all pending ones.
            EXPECT_TRUE(twain.ProcessEvent(ready));
            EXPECT_EQ(twain.images.size(), page);
            EXPECT_EQ(twain.GetState(), page < 3 || closeRequest ? 6 : 5);
        }
        if (closeRequest) {
            MSG close = SourceEvent(MSG_CLOSEDSREQ);
            EXPECT_TRUE(twain.ProcessEvent(close));
            // The request arrives in state 6 with no transfer under way, and the descent passes
            // through 5 and 4 to close the source.
            EXPECT_EQ(twain.GetState(), 3);
        }
        // Nothing was reset: every transfer was ended as it came.
        for (const Step &step : fake.Sequence())
            EXPECT_NE(step, Step(DAT_PENDINGXFERS, MSG_RESET));
    }
}

TEST_F(TwainTest, MessagesThatAreNotTheSourcesPassOn)
{
    MSG other(1, WM_TIMER, 0, 0);
    // WM_TIMER is not the fake's event message, so FALSE is expected before and after enabling,
    // leaving the message to its ordinary handling.
    EXPECT_FALSE(twain.ProcessEvent(other)); // state 1: nobody asked
    Enable();
    EXPECT_FALSE(twain.ProcessEvent(other));
    EXPECT_EQ(twain.GetState(), 5);
}

// A transfer that fails before it begins leaves state 6: the loop resets the pending
// transfers and ends instead of asking again for ever.
TEST(TwainFailedTransfer, EndsTheLoopWithAReset)
{
    struct Case
    {
        const char *name;
        int mech;
        TW_UINT32 dg;
        TW_UINT16 dat, msg;
    };
    const Case cases[] = {
        {"native", TWSX_NATIVE, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET},
        {"memory set-up", TWSX_MEMORY, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET},
        {"memory buffer", TWSX_MEMORY, 0, 0, 0}, // preferred size 0: no buffer
        {"file set-up", TWSX_FILE, DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET},
        {"file transfer", TWSX_FILE, DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CFakeSourceManager fake;
        CTestTwain twain(fake.Loader());
        // Chosen before BeginAcquire, since that is where ICAP_XFERMECH is sent to the source.
        twain.SetTransferMechanism(c.mech);
        ASSERT_TRUE(twain.BeginAcquire(7));
        // Scripted only once the source is enabled, so the failure meets the transfer and not the
        // acquisition.
        if (c.dat)
            fake.Script(c.dg, c.dat, c.msg, {TWRC_FAILURE});
        fake.m_calls.clear();
        MSG msg = SourceEvent(MSG_XFERREADY);
        twain.ProcessEvent(msg);
        EXPECT_EQ(twain.GetState(), 5);
        ASSERT_FALSE(fake.Sequence().empty());
        EXPECT_EQ(fake.Sequence().back(), Step(DAT_PENDINGXFERS, MSG_RESET));
        if (c.mech == TWSX_NATIVE) { // the owner still hears of the transfer, without a picture
            EXPECT_TRUE(twain.images.size() == 1 && twain.images[0].isNull());
        }
    }
}

TEST_F(TwainTest, DropFromTransferringToNothingWalksEveryStepDown)
{
    Enable();
    twain.EnterTransfer();
    fake.m_calls.clear();
    // One picture still pending after MSG_ENDXFER stops the first step in state 6, which makes the
    // MSG_RESET necessary; a count of 0 would lead straight to state 5. The last step, from 2 to
    // 1, is the unloading and shows as no call, only in the unload count.
    fake.m_pendingAfterEnd = {1};
    EXPECT_TRUE(twain.DropToState(1));
    EXPECT_EQ(twain.GetState(), 1);
    EXPECT_EQ(fake.Sequence(),
              (std::vector<Step>{{DAT_PENDINGXFERS, MSG_ENDXFER},
                                 {DAT_PENDINGXFERS, MSG_RESET},
                                 {DAT_USERINTERFACE, MSG_DISABLEDS},
                                 {DAT_IDENTITY, MSG_CLOSEDS},
                                 {DAT_PARENT, MSG_CLOSEDSM}}));
    EXPECT_EQ(fake.m_unloads, 1);
}

// Disabling succeeds and takes 5 to 4; closing the source then fails, so the state stays at 4,
// where the source is still open. The failure is used up, and the second DropToState resumes from
// 4 instead of starting over.
TEST_F(TwainTest, AFailedStepStopsTheDescent)
{
    Enable();
    fake.Script(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, {TWRC_FAILURE});
    EXPECT_FALSE(twain.DropToState(1));
    EXPECT_EQ(twain.GetState(), 4);
    EXPECT_TRUE(twain.DropToState(1));
    EXPECT_EQ(twain.GetState(), 1);
}

TEST_F(TwainTest, CloseRequestStopsTheSource)
{
    Enable();
    MSG msg = SourceEvent(MSG_CLOSEDSREQ);
    EXPECT_TRUE(twain.ProcessEvent(msg));
    // Only the source is closed: the manager stays open in state 3, so there is no MSG_CLOSEDSM in
    // the sequence.
    EXPECT_EQ(twain.GetState(), 3);
    EXPECT_EQ(fake.Sequence(),
              (std::vector<Step>{{DAT_USERINTERFACE, MSG_DISABLEDS}, {DAT_IDENTITY, MSG_CLOSEDS}}));
}

TEST_F(TwainTest, SelectSourceReturnsToTheStateItBeganIn)
{
    EXPECT_TRUE(twain.SelectSource(7));
    EXPECT_EQ(twain.GetState(), 1);
    EXPECT_EQ(fake.Sequence(),
              (std::vector<Step>{{DAT_PARENT, MSG_OPENDSM},
                                 {DAT_IDENTITY, MSG_GETDEFAULT},
                                 {DAT_IDENTITY, MSG_USERSELECT},
                                 {DAT_PARENT, MSG_CLOSEDSM}}));
    // A cancelled dialog returns FALSE like a failure but reports no error, and the manager opened
    // for it is closed again.
    fake.Script(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, {TWRC_CANCEL});
    EXPECT_FALSE(twain.SelectSource(7));
    EXPECT_EQ(twain.GetState(), 1);
    EXPECT_TRUE(twain.errors.empty());
}

TEST_F(TwainTest, MemoryTransferDeliversTheRowsInOrder)
{
    twain.SetTransferMechanism(TWSX_MEMORY);
    Enable();
    // 12 bytes at 4 per row make 3 rows, sent as a block of 2 and a block of 1; the preferred
    // buffer of 8 bytes holds one full block. Row numbers run on across blocks: row 2 is the first
    // of the second block and starts at byte 8, with the values 9 to 12.
    fake.m_imageInfo.ImageWidth = 4;
    fake.m_imageInfo.ImageLength = 3;
    fake.m_imageInfo.BitsPerPixel = 8;
    fake.m_memoryImage = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    fake.m_bytesPerRow = 4;
    fake.m_rowsPerBlock = 2;
    fake.m_preferred = 8;
    MSG msg = SourceEvent(MSG_XFERREADY);
    twain.ProcessEvent(msg);
    EXPECT_EQ(twain.GetState(), 5);
    ASSERT_EQ(twain.rows.size(), 3u);
    EXPECT_EQ(twain.rows[0], std::make_pair(TW_UINT32(0), QByteArray("\x01\x02\x03\x04", 4)));
    EXPECT_EQ(twain.rows[2], std::make_pair(TW_UINT32(2), QByteArray("\x09\x0a\x0b\x0c", 4)));
    EXPECT_EQ(twain.memoryDone, std::optional<BOOL>(TRUE));
}

// A file transfer hands over neither picture nor rows, so OnFileDone is the only sign of its
// success.
TEST_F(TwainTest, FileTransferTellsItsEnd)
{
    twain.SetTransferMechanism(TWSX_FILE);
    Enable();
    MSG msg = SourceEvent(MSG_XFERREADY);
    twain.ProcessEvent(msg);
    EXPECT_EQ(twain.fileDone, std::optional<BOOL>(TRUE));
    EXPECT_EQ(twain.GetState(), 5);
}

// The inner scope destroys the object while its source is still enabled, so the destructor has to
// do the whole descent. The fixture's own object never loads a manager here, and both counts
// belong to the inner one.
TEST_F(TwainTest, DestructionUnloadsTheManager)
{
    {
        CTestTwain other(fake.Loader());
        ASSERT_TRUE(other.BeginAcquire(7));
    }
    EXPECT_EQ(fake.m_loads, 1);
    EXPECT_EQ(fake.m_unloads, 1);
}

} // namespace
