// The export dialogs on screen (offscreen): printing to a PDF file, Apply of the automatic
// export settings, the OCR dialog with the real engine on a page of known text, and pictures
// of the four dialogs.
#include "../ExportFakes.h"

#include "client/admin/FakeCommandConnection.h"
#include "client/admin/ScriptedMessageSink.h"
#include "client/app/export/FaxPrintJob.h"
#include "client/app/export/ui/AutoExportDlg.h"
#include "client/app/export/ui/DownloadDlg.h"
#include "client/app/export/ui/FaxFilePrinter.h"
#include "client/app/export/ui/FaxPrinting.h"
#include "client/app/export/ui/OcrDlg.h"
#include "platform/image/TiffCodec.h"
#include "platform/ocr/OcrEngine.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFont>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

namespace {

// The strings are loaded for language 1033 because the tests compare message texts in English.
class ExportDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
    }
    TempFolder folder;
};

// Print marks that do nothing. The preview test derives from it and overrides just the call it
// wants to record.
struct NoMarks : IFaxPrintMarks
{
    void UpdateRecord(CFaxRecord *) override {}
    void ReportFaxState(const CFaxRecord &, const QString &) override {}
    int GetNewFaxCount() const override { return 0; }
    void ResetTrayIcon() override {}
};

// Two fixed printers, each a name with its driver. The Apply test relies on the pair Hall and
// Brother HL-2030.
struct Printers : IPrinterEnum
{
    bool EnumPrinters(std::vector<Printer> *printers) override
    {
        *printers = {{u"Office"_qs, u"HP LaserJet 4"_qs}, {u"Hall"_qs, u"Brother HL-2030"_qs}};
        return true;
    }
};

// The page objects of a PDF Qt wrote: "/Type /Page" without the "s" of the page tree, each
// with its MediaBox.
QStringList PdfPages(const QByteArray &pdf)
{
    QStringList boxes;
    // Latin-1 turns each byte into one character, so the binary streams in the PDF cannot upset
    // the conversion.
    const QString text = QString::fromLatin1(pdf);
    // The match may not cross a ">", so the MediaBox has to stand in the page object before any
    // nested dictionary closes. The lazy quantifier takes the first MediaBox after the type.
    static const QRegularExpression page(uR"(/Type\s*/Page(?!s)[^>]*?/MediaBox\s*\[([^\]]*)\])"_qs,
                                         QRegularExpression::DotMatchesEverythingOption);
    for (auto it = page.globalMatch(text); it.hasNext();) {
        QStringList box;
        // Rounded to whole points, so that an A4 height of 841.89 compares as 842.
        for (const QString &n : it.next().captured(1).split(u' ', Qt::SkipEmptyParts))
            box << QString::number(qRound(n.toDouble()));
        boxes << box.join(u' ');
    }
    return boxes;
}

// A fax page with large known digits, as a scanner would give it.
QImage TextPage(const QString &text)
{
    // Drawn in colour first, because the painter smooths the edges of the digits; the reduction to
    // black and white comes at the end.
    QImage image(1728, 240, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font(u"DejaVu Sans"_qs);
    font.setPixelSize(90);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(60, 40, 1600, 160), Qt::AlignLeft | Qt::AlignVCenter, text);
    // The painter must let go of the image before it is converted.
    p.end();
    // A plain threshold makes each grey edge pixel either black or white. A dither pattern would
    // scatter dots around the digits and make them harder to recognise.
    return image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

} // namespace

TEST_F(ExportDialogsTest, PrintsEveryFaxPageToAPdf)
{
    FakeExportDoc doc;
    CFaxRecord a = MakeRecord(u"a.fax"_qs, 3);
    CFaxRecord b = MakeRecord(u"b.fax"_qs, 2);
    // The fake document finds a fax by the address of its record, so a and b must stay where they
    // are while the job is in use.
    doc.faxes[&a].pages = 3;
    doc.faxes[&b].pages = 2;
    CFaxPrintJob job(doc, {&a, &b}, true);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.file(u"job.pdf"_qs));
    printer.setPageSize(QPageSize(QPageSize::A4));
    EXPECT_EQ(FaxPrinting::PrintPages(job, printer, 1, job.PageCount()), 5);
    const QStringList pages = PdfPages(folder.read(u"job.pdf"_qs));
    ASSERT_EQ(pages.size(), 5);
    for (const QString &box : pages)
        EXPECT_EQ(box, u"0 0 595 842"_qs); // one A4 sheet per fax page
    // Each fax is opened once, although its pages are printed one by one.
    EXPECT_EQ(doc.opened, (QStringList{u"a.fax"_qs, u"b.fax"_qs}));

    // A range prints only its pages: page 4 is the second fax's first.
    doc.opened.clear();
    // A new file name, so that the pages counted below come from this run and not from the first
    // one.
    printer.setOutputFileName(folder.file(u"range.pdf"_qs));
    // The job has 3 + 2 = 5 pages, so a range of 4 to 9 ends at page 5 and prints two. The first
    // fax covers pages 1 to 3 and is not opened at all.
    EXPECT_EQ(FaxPrinting::PrintPages(job, printer, 4, 9), 2);
    EXPECT_EQ(PdfPages(folder.read(u"range.pdf"_qs)).size(), 2);
    EXPECT_EQ(doc.opened, QStringList{u"b.fax"_qs});
}

TEST_F(ExportDialogsTest, AutoExportApplyChecksThePath)
{
    CMessageBoxSpy spy;
    Printers printers;
    AutoExportOptions app;
    // Hall is the second printer in the list, so the check on the current text below cannot pass
    // just because the first entry is preselected.
    app.recv.printerName = u"Hall"_qs;
    std::vector<AutoExportOptions> applied;
    CAutoExportDlg dialog(folder.file(u"UserSetting.ini"_qs),
                          app,
                          printers,
                          [&](const AutoExportOptions &o) { applied.push_back(o); });
    // The controls carry their numeric ids as object names. A wrong id gives a null pointer, hence
    // the assertion before the first use.
    auto *recvSave = dialog.findChild<QCheckBox *>(u"1204"_qs);
    auto *recvPath = dialog.findChild<QLineEdit *>(u"1205"_qs);
    auto *recvKind = dialog.findChild<QComboBox *>(u"1213"_qs);
    auto *recvPrinter = dialog.findChild<QComboBox *>(u"1203"_qs);
    ASSERT_TRUE(recvSave && recvPath && recvKind && recvPrinter);
    EXPECT_EQ(recvPrinter->count(), 2);
    EXPECT_EQ(recvPrinter->currentText(), u"Hall"_qs);
    EXPECT_FALSE(recvPath->isEnabled());
    recvSave->setChecked(true);
    EXPECT_TRUE(recvPath->isEnabled());
    EXPECT_TRUE(recvKind->isEnabled()); // subfolders are on by default

    // Saving is checked but the path is still empty. Apply has to stop at the message, before the
    // callback runs and before the settings file is written.
    dialog.OnApply();
    ASSERT_EQ(spy.Count(), 1u);
    EXPECT_EQ(spy.Calls()[0].text, u"Please choose path."_qs);
    EXPECT_TRUE(applied.empty());
    EXPECT_FALSE(QFile::exists(folder.file(u"UserSetting.ini"_qs)));

    recvPath->setText(u"/srv/faxes"_qs);
    dialog.OnApply();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].recv.path, u"/srv/faxes"_qs);
    // Nobody set a driver name here: it comes from the printer list, looked up for the chosen
    // printer Hall.
    EXPECT_EQ(applied[0].recv.driverName, u"Brother HL-2030"_qs);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(ExportDialogsTest, RealEngineReadsARenderedPage)
{
    std::unique_ptr<IOcrEngine> engine = CreateOcrEngine();
    if (!engine->Languages().contains(u"eng"_qs))
        GTEST_SKIP() << "no English language data for the OCR engine";
    std::vector<TiffPage> pages(1);
    pages[0].image = TextPage(u"23456789"_qs);
    pages[0].xdpi = 204;
    pages[0].ydpi = 196;
    QByteArray tiff;
    QString error;
    ASSERT_TRUE(TiffEncode(pages, tiff, error));
    ASSERT_TRUE(folder.write(u"OCRTemp/ocr.tif"_qs, tiff));

    COcrDlg dialog(engine.get(),
                   {folder.file(u"UserSetting.ini"_qs), folder.file(u"OCRTemp/ocr.tif"_qs), 9, true},
                   true);
    // open() returns at once and the recognition runs on events, so the test has to pump them
    // until the dialog closes itself. The limit is a long one because the real engine does the
    // work.
    bool finished = false;
    QObject::connect(&dialog, &QDialog::finished, [&] { finished = true; });
    dialog.open();
    // Hidden: the dialog runs but never shows on screen.
    EXPECT_TRUE(dialog.testAttribute(Qt::WA_DontShowOnScreen));
    ASSERT_TRUE(ProcessEventsUntil([&] { return finished; }, 60000));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Looks for the digits inside the text rather than comparing the whole, since an engine may
    // add white space or line ends around them.
    EXPECT_TRUE(dialog.Text().contains(u"23456789"_qs)) << dialog.Text().toStdString();
    // The text of a single page carries no page separator.
    EXPECT_FALSE(dialog.Text().contains(u"----- Page"_qs));
}

TEST_F(ExportDialogsTest, Pictures)
{
    {
        // The factory below moves this pointer out, so it can hand over a connection once; a
        // second call would return null.
        auto connection = std::make_unique<CFakeCommandConnection>();
        DownloadParams p;
        p.title = u"Orvane"_qs;
        p.localPath = folder.file(u"SvrLog.txt"_qs);
        p.status = u"Synchronizing the server log of 2026-12-12 ..."_qs;
        p.serverFile = u"$STG_DIR$log\\2026-12-12.log"_qs;
        CDownloadDlg dialog(p, nullptr, [&] { return std::move(connection); });
        // Set by hand, so that the picture shows a partly filled bar without any data having
        // arrived.
        dialog.SetProgress(40);
        dialog.show();
        EXPECT_TRUE(SaveScreenshot(&dialog, u"export_download"_qs));
        dialog.reject();
    }
    {
        Printers printers;
        AutoExportOptions app;
        app.send.autoPrint = true;
        app.send.printerName = u"Office"_qs;
        app.recv.autoSaveAs = true;
        app.recv.path = u"/srv/faxes/in/"_qs;
        // No apply callback is needed, because this dialog is closed with reject() and never
        // applied.
        CAutoExportDlg dialog(folder.file(u"UserSetting.ini"_qs), app, printers, nullptr);
        // Every key reaches its control, also those set while a check turns on.
        EXPECT_EQ(dialog.findChild<QLineEdit *>(u"1205"_qs)->text(), u"/srv/faxes/in/"_qs);
        EXPECT_TRUE(dialog.findChild<QCheckBox *>(u"1117"_qs)->isChecked());
        dialog.show();
        EXPECT_TRUE(SaveScreenshot(&dialog, u"export_auto_export"_qs));
        dialog.reject();
    }
    {
        // An engine with a fixed answer keeps the picture independent of the language data
        // installed on the machine.
        struct Engine : IOcrEngine
        {
            QStringList Languages() override { return {u"eng"_qs}; }
            bool Recognize(const QImage &, const QString &, OcrResult *r, QString *) override
            {
                r->text = u"INVOICE 23456789\nTotal due: 120.00"_qs;
                return true;
            }
        } engine;
        std::vector<TiffPage> pages(2);
        for (TiffPage &page : pages)
            page.image = TextPage(u"x"_qs);
        QByteArray tiff;
        QString error;
        ASSERT_TRUE(TiffEncode(pages, tiff, error));
        ASSERT_TRUE(folder.write(u"ocr.tif"_qs, tiff));
        COcrDlg dialog(&engine,
                       {folder.file(u"UserSetting.ini"_qs), folder.file(u"ocr.tif"_qs), 9, false},
                       false);
        dialog.show();
        // The timer step is called directly, so the picture does not depend on when the event loop
        // would deliver it.
        dialog.Logic().OnTimer(COcrDialog::kTimer);
        EXPECT_TRUE(SaveScreenshot(&dialog, u"export_ocr"_qs));
        dialog.reject();
    }
    {
        int tests = 0;
        COcrOptionsDlg dialog(folder.file(u"UserSetting.ini"_qs), [&] { ++tests; });
        // The constructor itself runs the callback once; the dialog has not been shown yet.
        EXPECT_EQ(tests, 1);
        dialog.show();
        EXPECT_TRUE(SaveScreenshot(&dialog, u"export_ocr_options"_qs));
        dialog.reject();
    }
    {
        COcrNotFoundDlg dialog;
        dialog.show();
        EXPECT_TRUE(SaveScreenshot(&dialog, u"export_ocr_not_found"_qs));
        dialog.reject();
    }
}

TEST_F(ExportDialogsTest, OcrOptionsOpenAndApply)
{
    // Starts with one option on and the "don't ask" mark set, so the test can see which of them
    // opening the dialog changes.
    ASSERT_TRUE(folder.write(u"UserSetting.ini"_qs,
                             "[OcrOptions]\nAutoStraighten=1\nComNotFoundDontAsk=1\n"));
    COcrOptionsDlg dialog(folder.file(u"UserSetting.ini"_qs), nullptr);
    // Read back from the file straight after construction, before any Apply: the constructor has
    // already written the cleared mark.
    OcrOptions o = OcrOptions::Read(folder.file(u"UserSetting.ini"_qs));
    EXPECT_FALSE(o.comNotFoundDontAsk); // opening asks again
    EXPECT_TRUE(dialog.findChild<QCheckBox *>(u"1120"_qs)->isChecked());
    dialog.findChild<QCheckBox *>(u"1122"_qs)->setChecked(true);
    dialog.OnApply();
    // After Apply the file holds the option that was on before, the one just checked, and the
    // third still off. A mix-up between the check boxes would show in one of these three.
    o = OcrOptions::Read(folder.file(u"UserSetting.ini"_qs));
    EXPECT_TRUE(o.autoStraighten);
    EXPECT_TRUE(o.autoRemark);
    EXPECT_FALSE(o.autoRotate);
}

namespace {

// A received fax printed by the automatic print: every page of the plain TIFF, one sheet each.
TEST(FaxFilePrinter, PrintsEveryPageOfTheFile)
{
    // This is a plain test without the fixture, so it creates the application object and its
    // folder itself.
    TestApplication();
    TempFolder folder;
    QImage page(1728, 1100, QImage::Format_Mono);
    page.fill(1);
    std::vector<TiffPage> pages(3);
    for (TiffPage &p : pages) {
        p.image = page;
        p.xdpi = 204;
        // The vertical resolution is less than half the horizontal one, so the pixels are not
        // square. At 98 dpi the 1100 rows are about 11.2 inches high, close to a full A4 sheet;
        // counted at 204 dpi they would make only 5.4.
        p.ydpi = 98;
    }
    QByteArray tiff;
    QString error;
    ASSERT_TRUE(TiffEncode(pages, tiff, error)) << error.toStdString();
    ASSERT_TRUE(folder.write(u"PrintTmp.tif"_qs, tiff));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.file(u"auto.pdf"_qs));
    printer.setPageSize(QPageSize(QPageSize::A4));
    ASSERT_TRUE(CFaxFilePrinter::Print(folder.file(u"PrintTmp.tif"_qs), printer));
    EXPECT_EQ(PdfPages(folder.read(u"auto.pdf"_qs)).size(), 3);
    // Nothing to print, and no such printer: false, nothing printed.
    EXPECT_FALSE(CFaxFilePrinter::Print(folder.file(u"missing.tif"_qs), printer));
    // This overload takes a printer's name instead of a printer object. The file exists, so the
    // false comes from the name.
    EXPECT_FALSE(
        CFaxFilePrinter::Print(folder.file(u"PrintTmp.tif"_qs), u"No_Such_Printer_Here"_qs));
}

} // namespace

// Print Preview: closing it marks nothing; its own Print button prints, and the faxes it
// printed are marked as after any print.
TEST_F(ExportDialogsTest, PrintingFromThePreviewMarksTheFaxes)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "a printer is installed: the preview would print on it";
    // Records the file names in the order in which the faxes are marked.
    struct Marks : NoMarks
    {
        void UpdateRecord(CFaxRecord *r) override { updated << r->m_FileName; }
        QStringList updated;
    } marks;
    FakeExportDoc doc;
    CFaxRecord a = MakeRecord(u"a.fax"_qs, 2);
    doc.faxes[&a].pages = 2;
    const QString pdf = folder.file(u"printed.pdf"_qs);

    // Closing without printing has to come first: printing changes the status and remark of the
    // same record, and the check for status 0 would then fail.
    for (const bool print : {false, true}) {
        SCOPED_TRACE(print);
        // Plays the user. The preview runs a modal loop inside Run, so the test can act on it only
        // from a timer that fires within that loop.
        QTimer user;
        // Later ticks can still find the preview in front while its print is pending. Without this
        // flag they would trigger Print again.
        bool printing = false;
        QObject::connect(&user, &QTimer::timeout, [&] {
            // This is the modal window in front, so a print or file dialog opened over the preview
            // gets its answer before the preview is looked at again.
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *dialog = qobject_cast<QPrintDialog *>(modal)) {
                // Without a printer the print dialog prints to a PDF file: this one.
                if (auto *file = dialog->findChild<QLineEdit *>(u"filename"_qs))
                    file->setText(pdf);
                static_cast<QDialog *>(dialog)->accept();
            } else if (auto *files = qobject_cast<QFileDialog *>(modal)) {
                // Without a printer the preview prints to a PDF file of the user's choice.
                files->selectFile(pdf);
                static_cast<QDialog *>(files)->accept(); // its own accept, through the base
            } else if (auto *preview = qobject_cast<QPrintPreviewDialog *>(modal)) {
                if (!print) {
                    preview->reject();
                    return;
                }
                for (QAction *action : preview->findChildren<QAction *>()) {
                    if (action->text() == u"Print"_qs && !printing) {
                        printing = true;
                        // Its file question runs a loop of its own: after this tick.
                        QTimer::singleShot(0, action, &QAction::trigger);
                        return;
                    }
                }
            }
        });
        // Has to be running before Run is called, because Run does not return until the preview is
        // closed.
        user.start(50);
        CFaxPrintJob job(doc, {&a}, true);
        FaxPrinting::Run(job, FaxPrinting::Preview, marks, u"carol"_qs, nullptr);
        user.stop();
        if (!print) {
            EXPECT_TRUE(marks.updated.isEmpty());
            EXPECT_EQ(a.m_Status, 0);
            continue;
        }
        EXPECT_EQ(PdfPages(folder.read(u"printed.pdf"_qs)).size(), 2);
        // One update for the fax, not one for each of its two pages.
        EXPECT_EQ(marks.updated, QStringList{u"a.fax"_qs});
        EXPECT_EQ(a.m_Status, FAX_STATUS_PRINTED);
        EXPECT_EQ(a.m_Remark, u"carol Printed "_qs);
    }
}
