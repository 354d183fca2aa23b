#include "platform/scan/SaneSourceManager.h"

#include "platform/messages/MessageSpy.h"
#include "platform/scan/SaneScanJob.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>

// The manager against SANE's "test" backend, enabled through a private configuration folder
// (the system's own configuration leaves it off, and would try the network backend).

namespace {

class CScriptedChooser : public ISourceChooser
{
public:
    int Choose(const std::vector<ScanSourceInfo> &sources, const QString &current) override
    {
        ++calls;
        offered = sources;
        this->current = current;
        return answer;
    }
    int answer = 0;
    int calls = 0;
    std::vector<ScanSourceInfo> offered;
    QString current;
};

class SaneSourceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        Configure("test\n", "number_of_devices 2\n");
    }
    // SANE reads the variable once per process and keeps the folder: one folder serves every
    // case, its files written anew by each.
    static TempFolder &Folder()
    {
        static TempFolder folder;
        return folder;
    }
    void Configure(const QByteArray &dll, const QByteArray &test)
    {
        ASSERT_TRUE(Folder().write(QStringLiteral("dll.conf"), dll));
        ASSERT_TRUE(Folder().write(QStringLiteral("test.conf"), test));
        // Without a trailing ':' only this folder is read.
        QString dir = Folder().path();
        dir.chop(1);
        qputenv("SANE_CONFIG_DIR", dir.toUtf8());
    }

    TW_UINT16 Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
    {
        return manager.Entry(&app, source.Id ? &source : nullptr, dg, dat, msg, data);
    }
    TW_UINT16 Condition()
    {
        TW_STATUS status;
        Call(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
        return status.ConditionCode;
    }
    TW_UINT16 Set(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 item)
    {
        TW_ONEVALUE one;
        one.ItemType = type;
        one.Item = item;
        TW_CAPABILITY capability;
        capability.Cap = cap;
        capability.ConType = TWON_ONEVALUE;
        capability.hContainer = &one;
        return Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
    }
    void OpenManager()
    {
        HWND parent = spy.GetSafeHwnd();
        ASSERT_EQ(Call(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent), TWRC_SUCCESS);
    }
    void OpenDefault()
    {
        source = TW_IDENTITY();
        ASSERT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_SUCCESS);
    }
    void Enable()
    {
        TW_USERINTERFACE ui;
        ui.hParent = spy.GetSafeHwnd();
        ASSERT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    }
    // The source's next notice on the parent window, in the order they came, as the window
    // hands it on: MSG_XFERREADY, MSG_CLOSEDSREQ or MSG_NULL (a notice that carries nothing).
    std::optional<TW_UINT16> NextEvent()
    {
        if (!spy.WaitFor(taken + 1, CSaneSourceManager::kEventMessage, 60000))
            return std::nullopt;
        const MSG *next = spy.Messages(CSaneSourceManager::kEventMessage)[taken++];
        MSG msg(next->hwnd, next->message, next->wParam, next->lParam);
        TW_EVENT event;
        event.pEvent = &msg;
        if (Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) != TWRC_DSEVENT)
            return std::nullopt;
        return event.TWMessage;
    }
    // How a scan ended for the application.
    struct Run
    {
        std::vector<QImage> pages;
        bool closeRequested = false;
        bool timedOut = false;
    };
    // Takes the pages as the acquisition client does: each announcement starts transfers that
    // go on while pages are pending; an unknown count waits for the next announcement. Stops
    // after `most` pages, with the rest still pending.
    Run TakePages(size_t most = 100)
    {
        Run run;
        for (;;) {
            const std::optional<TW_UINT16> event = NextEvent();
            if (!event) {
                run.timedOut = true;
                return run;
            }
            if (*event == MSG_CLOSEDSREQ) {
                run.closeRequested = true;
                return run;
            }
            if (*event != MSG_XFERREADY)
                continue;
            TW_UINT16 count = 0;
            do {
                QImage image;
                EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &image), TWRC_XFERDONE);
                run.pages.push_back(image);
                if (run.pages.size() == most)
                    return run;
                TW_PENDINGXFERS pending;
                EXPECT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
                count = pending.Count;
            } while (count != 0 && count != TW_PENDINGXFERS::kUnknown);
            if (count == 0)
                return run;
        }
    }
    void CloseAll()
    {
        TW_PENDINGXFERS pending;
        EXPECT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
        EXPECT_EQ(pending.Count, 0);
        TW_USERINTERFACE ui;
        EXPECT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
        EXPECT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_SUCCESS);
        source = TW_IDENTITY();
        HWND parent = spy.GetSafeHwnd();
        EXPECT_EQ(Call(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent), TWRC_SUCCESS);
    }

    CMessageSpy spy;
    CScriptedChooser chooser;
    CSaneSourceManager manager{&chooser};
    TW_IDENTITY app;
    TW_IDENTITY source;
    size_t taken = 0; // notices handed on
};

TEST_F(SaneSourceManagerTest, GreyScanAtTheResolutionAskedFor)
{
    OpenManager();
    // The choice of the selection dialog becomes the default that an empty identity opens.
    chooser.answer = 1;
    TW_IDENTITY chosen;
    ASSERT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &chosen), TWRC_SUCCESS);
    ASSERT_EQ(chooser.offered.size(), 2u);
    EXPECT_EQ(chosen.ProductName, QStringLiteral("test:1"));
    OpenDefault();
    EXPECT_EQ(source.ProductName, QStringLiteral("test:1"));

    EXPECT_EQ(Set(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_GRAY), TWRC_SUCCESS);
    const TW_UINT32 dpi = Fix32ToItem(FloatToFix32(200));
    EXPECT_EQ(Set(ICAP_XRESOLUTION, TWTY_FIX32, dpi), TWRC_SUCCESS);
    EXPECT_EQ(Set(ICAP_YRESOLUTION, TWTY_FIX32, dpi), TWRC_SUCCESS);
    EXPECT_EQ(Set(ICAP_XFERMECH, TWTY_UINT16, TWSX_NATIVE), TWRC_SUCCESS);
    Enable();
    ASSERT_EQ(NextEvent(), std::optional<TW_UINT16>(MSG_XFERREADY));

    QImage image;
    ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &image), TWRC_XFERDONE);
    // The backend's default area is 80 x 100 mm: whole pixels of it at 200 dpi.
    EXPECT_EQ(image.size(), QSize(int(80 / 25.4 * 200), int(100 / 25.4 * 200)));
    EXPECT_EQ(image.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(qRound(image.dotsPerMeterX() * 0.0254), 200);
    // Its default picture is solid black.
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::black));
    // One picture per enabling.
    QImage again;
    EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &again), TWRC_FAILURE);
    CloseAll();
}

// Source names as backends give them: a feeder is named so; anything else scans one page.
TEST(SaneFeederSource, KnownByItsName)
{
    for (const char *name :
         {"ADF", "ADF Duplex", "ADF Front", "Automatic Document Feeder", "Document Feeder", "adf"})
        EXPECT_TRUE(CSaneScanJob::IsFeederSource(QString::fromUtf8(name))) << name;
    for (const char *name : {"Flatbed", "Transparency Adapter", "Negative", ""})
        EXPECT_FALSE(CSaneScanJob::IsFeederSource(QString::fromUtf8(name))) << name;
}

// The test device's feeder holds 10 sheets: every one comes, each as its own page, and the
// empty feeder ends the scan. The device then fills its feeder again: a second scan of the
// same open source brings 10 more.
TEST_F(SaneSourceManagerTest, AFeederGivesEverySheetUntilItIsEmpty)
{
    // The device starts with its flatbed; the feeder is chosen by its name, in any case.
    Configure("test\n", "number_of_devices 1\n");
    EXPECT_EQ(CSaneSourceManager::DocumentSources(),
              QStringList({u"Flatbed"_qs, u"Automatic Document Feeder"_qs}));
    OpenManager();
    OpenDefault();
    QString feeder = u"automatic document feeder"_qs;
    EXPECT_EQ(Call(DG_CONTROL, DAT_DOCUMENTSOURCE, MSG_SET, &feeder), TWRC_SUCCESS);
    EXPECT_EQ(Set(ICAP_XRESOLUTION, TWTY_FIX32, Fix32ToItem(FloatToFix32(20))), TWRC_SUCCESS);
    for (int scan = 0; scan < 2; ++scan) {
        SCOPED_TRACE(scan);
        Enable();
        const Run run = TakePages();
        ASSERT_FALSE(run.timedOut);
        ASSERT_EQ(run.pages.size(), 10u);
        for (const QImage &page : run.pages)
            EXPECT_EQ(page.size(), QSize(int(80 / 25.4 * 20), int(100 / 25.4 * 20)));
        // Later notices carry nothing.
        ProcessEventsUntil([] { return false; }, 0);
        while (spy.Count(CSaneSourceManager::kEventMessage) > taken)
            EXPECT_EQ(NextEvent(), std::optional<TW_UINT16>(MSG_NULL));
        QImage image;
        EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &image), TWRC_FAILURE);
        TW_USERINTERFACE ui;
        EXPECT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    }
    EXPECT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_SUCCESS);
}

TEST_F(SaneSourceManagerTest, WhatTheDeviceCannotDoIsRefused)
{
    OpenManager();
    OpenDefault();
    EXPECT_TRUE(source.ProductName.startsWith(QStringLiteral("test:")));
    struct Case
    {
        const char *name;
        TW_UINT16 cap, type;
        TW_UINT32 item;
        TW_UINT16 condition;
    };
    const Case cases[] = {
        // The test device knows Gray and Color only.
        {"line art", ICAP_PIXELTYPE, TWTY_UINT16, TWPT_BW, TWCC_BADVALUE},
        {"memory transfer", ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY, TWCC_BADVALUE},
        {"unknown capability", 0x8001, TWTY_UINT16, 0, TWCC_BADCAP},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Set(c.cap, c.type, c.item), TWRC_FAILURE);
        EXPECT_EQ(Condition(), c.condition);
    }
    // A document source the device does not have.
    QString duplex = u"ADF Duplex"_qs;
    EXPECT_EQ(Call(DG_CONTROL, DAT_DOCUMENTSOURCE, MSG_SET, &duplex), TWRC_FAILURE);
    EXPECT_EQ(Condition(), TWCC_BADVALUE);
    // A resolution beyond the device's range takes the nearest it offers.
    EXPECT_EQ(Set(ICAP_XRESOLUTION, TWTY_FIX32, Fix32ToItem(FloatToFix32(5000))), TWRC_SUCCESS);
    // The source is closed while the manager still holds it: the manager refuses to close.
    HWND parent = spy.GetSafeHwnd();
    EXPECT_EQ(Call(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent), TWRC_FAILURE);
    EXPECT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_SUCCESS);
    source = TW_IDENTITY();
    EXPECT_EQ(Call(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent), TWRC_SUCCESS);
}

TEST_F(SaneSourceManagerTest, DisablingStopsAScanThatIsStillRunning)
{
    // Every buffer waits 200 ms: the scan is still reading when the source is disabled.
    Configure("test\n",
              "number_of_devices 1\nread-limit true\nread-limit-size 1000\n"
              "read-delay true\nread-delay-duration 200000\n");
    OpenManager();
    OpenDefault();
    Enable();
    TW_USERINTERFACE ui;
    EXPECT_EQ(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    // The notice of the stopped scan may still come; it carries nothing.
    ProcessEventsUntil([] { return false; }, 0);
    for (const MSG *msg : spy.Messages(CSaneSourceManager::kEventMessage)) {
        MSG copy(msg->hwnd, msg->message, msg->wParam, msg->lParam);
        TW_EVENT event;
        event.pEvent = &copy;
        EXPECT_EQ(Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_DSEVENT);
        EXPECT_EQ(event.TWMessage, MSG_NULL);
    }
    EXPECT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_SUCCESS);
}

TEST_F(SaneSourceManagerTest, AFailedScanAsksToCloseTheSource)
{
    // A feeder that is empty from the start fails the same way; the test device tells it
    // when the first page is read, as some devices do.
    const QByteArray configs[] = {
        "number_of_devices 1\nread-status-code \"SANE_STATUS_JAMMED\"\n",
        "number_of_devices 1\nscan-source \"Automatic Document Feeder\"\n"
        "read-status-code \"SANE_STATUS_NO_DOCS\"\n",
    };
    for (const QByteArray &config : configs) {
        SCOPED_TRACE(config.constData());
        Configure("test\n", config);
        taken = spy.Count(CSaneSourceManager::kEventMessage);
        OpenManager();
        OpenDefault();
        Enable();
        EXPECT_EQ(NextEvent(), std::optional<TW_UINT16>(MSG_CLOSEDSREQ));
        QImage image;
        EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &image), TWRC_FAILURE);
        CloseAll();
    }
}

// Dropping the pending pages cancels a feeder's scan: the page taken stays, no other comes.
TEST_F(SaneSourceManagerTest, CancelAfterTheFirstSheetKeepsIt)
{
    Configure("test\n",
              "number_of_devices 1\nscan-source \"Automatic Document Feeder\"\n"
              "read-limit true\nread-limit-size 100\n"
              "read-delay true\nread-delay-duration 200000\n");
    OpenManager();
    OpenDefault();
    EXPECT_EQ(Set(ICAP_XRESOLUTION, TWTY_FIX32, Fix32ToItem(FloatToFix32(20))), TWRC_SUCCESS);
    Enable();
    const Run run = TakePages(1);
    ASSERT_EQ(run.pages.size(), 1u);
    EXPECT_FALSE(run.pages[0].isNull());
    // The second sheet's reader thread was born with the first sheet's end; the cancel meets it
    // in its 200 ms wait rather than in its first allocation.
    ProcessEventsUntil([] { return false; }, 50);
    TW_PENDINGXFERS pending;
    EXPECT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
    EXPECT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 0);
    ProcessEventsUntil([] { return false; }, 0);
    while (spy.Count(CSaneSourceManager::kEventMessage) > taken)
        EXPECT_EQ(NextEvent(), std::optional<TW_UINT16>(MSG_NULL));
    QImage image;
    EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &image), TWRC_FAILURE);
    CloseAll();
}

TEST_F(SaneSourceManagerTest, AChosenSourceThatIsGoneGivesWayToTheFirstFound)
{
    OpenManager();
    chooser.answer = 1;
    TW_IDENTITY chosen;
    ASSERT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &chosen), TWRC_SUCCESS);
    ASSERT_EQ(chosen.ProductName, QStringLiteral("test:1"));
    HWND parent = spy.GetSafeHwnd();
    ASSERT_EQ(Call(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent), TWRC_SUCCESS);

    Configure("test\n", "number_of_devices 1\n");
    OpenManager();
    OpenDefault();
    EXPECT_EQ(source.ProductName, QStringLiteral("test:0"));
    EXPECT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_SUCCESS);
    // A source asked for by name is that one or none.
    source = TW_IDENTITY();
    source.ProductName = QStringLiteral("test:1");
    EXPECT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_FAILURE);
    EXPECT_EQ(Condition(), TWCC_NODS);
    source = TW_IDENTITY();
    EXPECT_EQ(Call(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent), TWRC_SUCCESS);
}

TEST_F(SaneSourceManagerTest, SelectionWithoutSourcesOrCancelled)
{
    OpenManager();
    chooser.answer = -1;
    TW_IDENTITY id;
    EXPECT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &id), TWRC_CANCEL);
    HWND parent = spy.GetSafeHwnd();
    ASSERT_EQ(Call(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent), TWRC_SUCCESS);

    // No backend at all: the user is told (the chooser sees an empty list) and nothing opens.
    Configure("", "");
    OpenManager();
    EXPECT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &id), TWRC_FAILURE);
    EXPECT_EQ(Condition(), TWCC_NODS);
    EXPECT_TRUE(chooser.offered.empty());
    EXPECT_EQ(chooser.calls, 2);
    source = TW_IDENTITY();
    EXPECT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_FAILURE);
    EXPECT_EQ(Condition(), TWCC_NODS);
    EXPECT_EQ(Call(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent), TWRC_SUCCESS);
}

} // namespace
