// The OCR dialog's logic with a fake engine: the text of a two-page fax with and without page
// lines, the status texts, Retry, and a missing engine.
#include "client/app/export/OcrDialog.h"
#include "../../admin/AdminTestViews.h"
#include "platform/image/TiffCodec.h"
#include "platform/ocr/OcrEngine.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs the OCR dialog's logic step by step, with an engine that returns scripted texts and a view
// that records what it is told. OnInitDialog and OnRetry only ask the view for timer 999;
// recognition runs when a test calls OnTimer(999) itself. The fixture writes a two-page TIFF and a
// settings file for the dialog to read. Results come back through Text, LastResult and the view's
// fields.
struct FakeEngine : IOcrEngine
{
    QStringList languages{u"eng"_qs};
    QStringList pages{u"first page"_qs, u"second\npage"_qs};
    int calls = 0;
    QString lastLanguage;
    QImage lastPage;
    QStringList Languages() override { return languages; }
    bool Recognize(const QImage &page, const QString &language, OcrResult *r, QString *) override
    {
        lastLanguage = language;
        lastPage = page;
        // The texts go round by call, not by page: calls 0, 1 and 2 give the first, second and
        // first text again. They match the pages only when each page is read once. The list must
        // not be empty, or the remainder would divide by 0.
        r->text = pages.value(calls++ % pages.size());
        return true;
    }
};

struct FakeView : IOcrView
{
    QString status, text;
    Checks checks;
    bool enabled = true;
    bool note = false;
    // Timers are only noted and never fire, so a test decides when the work happens.
    std::vector<std::pair<UINT, int>> timers;
    int kills = 0;
    int result = 0;
    QStringList messages;
    void SetStatus(const QString &t) override { status = t; }
    void SetText(const QString &t) override { text = t; }
    Checks GetChecks() const override { return checks; }
    void SetChecks(const Checks &c) override { checks = c; }
    void EnableControls(bool e) override { enabled = e; }
    void ShowAutoCloseNote(bool s) override { note = s; }
    void SetTimer(UINT id, int ms) override { timers.emplace_back(id, ms); }
    void KillTimer(UINT) override { ++kills; }
    void EndDialog(int r) override { result = r; }
    void Message(const QString &t) override { messages << t; }
};

class OcrDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadClientStrings();
        std::vector<TiffPage> pages(2);
        for (TiffPage &p : pages) {
            // One bit per pixel, which lets the last test tell an untouched page from a
            // straightened one by its format.
            p.image = QImage(64, 64, QImage::Format_Mono);
            p.image.fill(1);
            p.xdpi = 204;
            p.ydpi = 196;
        }
        QByteArray tiff;
        QString error;
        ASSERT_TRUE(TiffEncode(pages, tiff, error)) << error.toStdString();
        ASSERT_TRUE(folder.write(u"OCRTemp/ocr.tif"_qs, tiff));
        // Only AutoRotate is given; InteractiveTextHasPageLines expects straightening to be off
        // without an entry.
        ASSERT_TRUE(folder.write(u"UserSetting.ini"_qs, "[OcrOptions]\nAutoRotate=1\n"));
    }
    COcrDialog::Params Params(bool autoClose) const
    {
        return {folder.file(u"UserSetting.ini"_qs),
                folder.file(u"OCRTemp/ocr.tif"_qs),
                9,
                autoClose};
    }

    TempFolder folder;
    FakeEngine engine;
    FakeView view;
};

} // namespace

TEST_F(OcrDialogTest, InteractiveTextHasPageLines)
{
    COcrDialog d(view, &engine, Params(false));
    d.OnInitDialog();
    EXPECT_TRUE(view.checks.autoRotate);
    EXPECT_FALSE(view.checks.autoStraighten);
    EXPECT_FALSE(view.note);
    EXPECT_EQ(view.status, u"Recognizing text. Please wait ..."_qs);
    ASSERT_EQ(view.timers.size(), 1u);
    // The first run waits 1000 ms, a retry only 100.
    EXPECT_EQ(view.timers[0], std::make_pair(UINT(999), 1000));

    // Without rotation each page is read once.
    IOcrView::Checks checks;
    // Replaces the AutoRotate tick that came from the settings. With it each page would be read
    // four times, and the scripted texts would no longer fall on their pages.
    view.checks = checks;
    d.OnRetry();
    // The controls stay disabled from the retry until the recognition has finished.
    EXPECT_FALSE(view.enabled);
    EXPECT_EQ(view.timers.back(), std::make_pair(UINT(999), 100));
    d.OnTimer(999);
    // The engine's bare line feed in "second\npage" becomes a carriage return and line feed, like
    // the line ends the dialog adds itself.
    EXPECT_EQ(d.Text(),
              u"----- Page 1 -----\r\nfirst page\r\n\r\n\r\n"
              u"----- Page 2 -----\r\nsecond\r\npage\r\n\r\n\r\n"_qs);
    EXPECT_EQ(view.text, d.Text());
    EXPECT_EQ(view.status, u"Recognition done."_qs);
    EXPECT_TRUE(view.enabled);
    // Without auto-close the dialog stays open, so that the text can be read.
    EXPECT_EQ(view.result, 0);
    EXPECT_EQ(engine.lastLanguage, u"eng"_qs);
}

TEST_F(OcrDialogTest, AutoCloseHasNoPageLinesAndEndsWithOk)
{
    // One text for all calls: with four readings a page, two texts would make the result depend on
    // which reading is kept.
    engine.pages = {u"text"_qs};
    COcrDialog d(view, &engine, Params(true));
    d.OnInitDialog();
    EXPECT_TRUE(view.note);
    // AutoRotate is still on from the settings, as no retry with other checks comes between.
    d.OnTimer(999);
    // AutoRotate reads every page in four turns and keeps one reading.
    EXPECT_EQ(engine.calls, 8);
    EXPECT_EQ(d.Text(), u"text\r\n\r\n\r\ntext\r\n\r\n\r\n"_qs);
    EXPECT_EQ(view.result, IDOK);
}

TEST_F(OcrDialogTest, MissingEngineOrFile)
{
    // An engine without languages counts as missing, and the user gets one message about it.
    engine.languages.clear();
    COcrDialog d(view, &engine, Params(false));
    d.OnInitDialog();
    d.OnTimer(999);
    EXPECT_EQ(d.LastResult(), COcrRecognition::EngineMissing);
    ASSERT_EQ(view.messages.size(), 1);
    EXPECT_TRUE(view.messages[0].startsWith(u"The OCR function works"_qs));
    EXPECT_EQ(view.status, u"Recognition error."_qs);
    EXPECT_TRUE(d.Text().isEmpty());

    engine.languages = {u"eng"_qs};
    COcrDialog::Params p = Params(false);
    p.imagePath = folder.file(u"missing.tif"_qs);
    COcrDialog missing(view, &engine, p);
    // The timer alone is enough to run the recognition; OnInitDialog was not called on this
    // dialog.
    missing.OnTimer(999);
    // With a working engine, an image that cannot be found is a plain failure and not a missing
    // engine.
    EXPECT_EQ(missing.LastResult(), COcrRecognition::Failed);
    EXPECT_EQ(view.status, u"Recognition error."_qs);

    EXPECT_EQ(COcrRecognition::LanguageName(2052), u"chi_sim"_qs);
    EXPECT_EQ(COcrRecognition::LanguageName(1049), u"eng"_qs);
}

TEST_F(OcrDialogTest, StraightenHandsTheEngineTheStraightenedPage)
{
    COcrDialog d(view, &engine, Params(true));
    d.OnInitDialog();
    IOcrView::Checks checks;
    // Clears the AutoRotate tick as well, so straightening is the only difference between the two
    // runs.
    view.checks = checks;
    d.OnRetry();
    // Auto-close ends the dialog here, but the fake view only notes the result, so the same dialog
    // can be retried.
    d.OnTimer(999);
    EXPECT_EQ(engine.lastPage.format(), QImage::Format_Mono); // read as it lies

    checks.autoStraighten = true;
    view.checks = checks;
    d.OnRetry();
    d.OnTimer(999);
    // The straightener's grey page, with the fax page's size.
    EXPECT_EQ(engine.lastPage.format(), QImage::Format_Grayscale8);
    // Straightening may change the pixel format but must keep the 64 x 64 size.
    EXPECT_EQ(engine.lastPage.size(), QSize(64, 64));
}
