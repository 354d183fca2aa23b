/*
 * Tests the print-through window against a fake host that starts no program and answers at once.
 * Each test builds a dialog on the fixture's shared core, and two of them first load documents
 * into that core with Init. The dialog reads the core when it is initialised, so Init has to come
 * before OnInitDialog. Results are then read from the dialog's widgets, the core and the calls the
 * host recorded.
 */
#include "FakePrintThroughHost.h"
#include "tests/printing/TempListFolder.h"
#include "tests/support/GuiTest.h"

#include "printing/handoff/HandOffList.h"
#include "printing/printthrough/PrintThrough.h"
#include "printing/printthrough/ui/PemrithDlg.h"

#include "common/ui/ReportCtrl.h"
#include "platform/ui/StringTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

class PemrithDlgTest : public TempListFolder
{
protected:
    void SetUp() override
    {
        TestApplication();
        TempListFolder::SetUp();
        // The tests compare visible texts such as "Not supported", so the strings must be loaded
        // before a dialog is built.
        ASSERT_TRUE(LoadAppStrings(QStringLiteral(ORVANE_RESOURCES_DIR "/"),
                                   QStringLiteral("Pemrith"),
                                   1033));
    }

    // Declared before m_core, which is constructed with it and uses it; members are destroyed in
    // reverse order, so the host outlives the core.
    FakePrintThroughHost m_host;
    CPrintThrough m_core{m_host, QStringLiteral("/opt/orvane/")};
};

} // namespace

TEST_F(PemrithDlgTest, TwoPicturesShowTheTickedMergeBoxAndStartMergesThem)
{
    ASSERT_TRUE(m_core.Init(CHandOffList::Write(CHandOffList::FaxListPrefix,
                                                {QStringLiteral("/d/a.png"),
                                                 QStringLiteral("/d/b.jpg"),
                                                 QStringLiteral("/d/c.xyz")})));
    // With an unsupported document among them nothing merges; without it the box shows.
    {
        // The inner scope destroys this dialog before the core is given a new list.
        CPemrithDlg dialog(m_core);
        dialog.OnInitDialog();
        // The dialog is never shown here, so isVisible would be false in any case; isVisibleTo
        // asks whether the box would appear along with the dialog.
        EXPECT_FALSE(dialog.MergeBox()->isVisibleTo(&dialog));
        // Rows follow the order of the list, so c.xyz, the third entry, is row 2.
        EXPECT_EQ(dialog.List()->GetItemText(2, 0), u"Not supported");
        EXPECT_EQ(dialog.List()->Model()->GetItemTextColor(2, 1), 0x00A5A5A5u);
        EXPECT_EQ(dialog.List()->Model()->GetItemTextColor(0, 1),
                  dialog.List()->Model()->GetItemTextColor(0, 0));
        EXPECT_NE(dialog.List()->Model()->GetItemTextColor(0, 1), 0x00A5A5A5u);
    }
    ASSERT_TRUE(
        m_core.Init(CHandOffList::Write(CHandOffList::FaxListPrefix,
                                        {QStringLiteral("/d/a.png"), QStringLiteral("/d/b.jpg")})));
    CPemrithDlg dialog(m_core);
    dialog.OnInitDialog();
    EXPECT_TRUE(dialog.MergeBox()->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.MergeBox()->isChecked());
    dialog.StartButton()->click();
    EXPECT_FALSE(dialog.StartButton()->isEnabled());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Two pictures led to one viewer start, which is how the merge shows.
    EXPECT_EQ(m_host.m_viewerLists.size(), 1);
}

TEST_F(PemrithDlgTest, OneSupportedDocumentStartsByItselfAndAFailureStaysOnScreen)
{
    // The host now reports that the print-done event did not come, which ends as "Timed out" in
    // the list.
    m_host.m_printDoneComes = false;
    ASSERT_TRUE(m_core.Init(QStringLiteral("/d/r.pdf")));
    CPemrithDlg dialog(m_core);
    dialog.OnInitDialog();
    dialog.show();
    // The start comes from the event loop after the window is shown, not from a click.
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_core.Started(); }));
    EXPECT_FALSE(dialog.StartButton()->isEnabled());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.List()->GetItemText(0, 0), u"Timed out");
    EXPECT_TRUE(SaveScreenshot(&dialog, u"pemrith"_qs));
}

TEST_F(PemrithDlgTest, ContextMenuOpensAboutAndTheWindowHasAnIcon)
{
    CPemrithDlg dialog(m_core);
    EXPECT_FALSE(dialog.windowIcon().isNull());
    dialog.show();
    QString item;
    QString about;
    // The menu and the box each run their own loop: the user's clicks come from timers.
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 1);
        item = menu->actions().first()->text();
        // Queued before the trigger, since the trigger does not return until the box is closed;
        // the box's own loop runs this timer.
        QTimer::singleShot(0, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                about = box->windowTitle() + u'|' + box->text();
                box->accept();
            }
        });
        menu->actions().first()->trigger();
        // Ends the menu's loop, letting the sendEvent call below return.
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse,
                            QPoint(10, 10),
                            dialog.mapToGlobal(QPoint(10, 10)));
    // Delivery is synchronous, so both captured strings are filled in before the checks.
    QApplication::sendEvent(&dialog, &event);
    EXPECT_EQ(item, u"About Pemrith(&A)...");
    // Only the beginning is compared, leaving the build text free to change.
    EXPECT_TRUE(about.startsWith(u"Fax Format Converting|Pemrith\nbuild ")) << about.toStdString();
}
