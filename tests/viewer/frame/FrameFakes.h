/*
 * Stands in for the frame's surroundings so that its logic can run without a real window, client
 * or document. The fakes answer from public members that a test sets beforehand, and record calls
 * in logs, maps or vectors that it reads afterwards. Nothing is delivered or carried out: a posted
 * message is only stored, so a test that needs its effect must make the follow-up call itself.
 * WriteFaxFile is the exception, as it puts real files on disk.
 */
#pragma once

// Test doubles of what the frame's logic talks to: the viewer's start-up host, the frame's
// window, the client link and the document.

#include "viewer/frame/FrameDocument.h"
#include "viewer/frame/ViewerFrameController.h"

#include "viewer/core/FaxSendParams.h"
#include "viewer/core/LintrelHost.h"

#include "platform/image/TiffCodec.h"

#include <QFile>
#include <QImage>
#include <QStringList>

#include <vector>

// Writes a one-page fax (the picture made black and white, G4) with its sidecar, as the client
// leaves a received fax. False when it cannot be written.
inline bool WriteFaxFile(const QString &path, const QImage &picture, const FAX_HEADER &header)
{
    TiffPage page;
    // ThresholdDither cuts each pixel to black or white without a dither pattern.
    page.image = picture.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    page.xdpi = 204;
    page.ydpi = 196;
    QByteArray bytes;
    QString error;
    QFile file(path);
    // The chain stops at the first failure, so the sidecar is written only once the whole TIFF has
    // been flushed. For "a.tif" it is "a.tif.ffd": the suffix is added, not exchanged. A failure
    // part way can leave a file behind.
    return TiffEncode({page}, bytes, error) && file.open(QIODevice::WriteOnly)
           && file.write(bytes) == bytes.size() && file.flush()
           && WriteFaxSidecar(path + QStringLiteral(".ffd"), header);
}

// Host whose calls have no effect. CreateMainFrame gives no frame, so code that needs one can't be
// run over it, and Sleep returns at once, which keeps waits out of the tests.
class NullLintrelHost : public ILintrelHost
{
public:
    void SetLanguage(int) override {}
    void RunOptionDialog(CViewerCommandLine::OptionDialog) override {}
    IViewerFrame *CreateMainFrame(CLintrelApp &) override { return nullptr; }
    void ShowBalloon(UINT, const QString &, const QString &) override {}
    void DeleteBalloon() override {}
    // Returns false and leaves the result untouched.
    bool SendMergePrint(HWND, LRESULT *) override { return false; }
    void Sleep(DWORD) override {}
};

// Keeps the calls in order in m_log, while bar states also go to m_shown, where the latest call
// for a bar wins. The title is stored but not logged.
class FakeFrameUi : public lintrel::IMainFrameUi
{
public:
    HWND Window() const override { return m_hwnd; }
    void ShowBar(int bar, bool show) override
    {
        m_shown[bar] = show;
        // The flag is logged as a number: showing bar 2 gives "bar 2 1", hiding it "bar 2 0".
        m_log << QStringLiteral("bar %1 %2").arg(bar).arg(show);
    }
    void CommitRecipientBar() override { m_log << QStringLiteral("commit"); }
    void RefreshRecipientBar() override { m_log << QStringLiteral("refresh bar"); }
    void RefreshInfoBar() override { m_log << QStringLiteral("refresh info"); }
    void RunContactsSelection() override { m_log << QStringLiteral("contacts"); }
    void Minimize() override { m_log << QStringLiteral("minimise"); }
    void Restore() override { m_log << QStringLiteral("restore"); }
    void BringToFront() override { m_log << QStringLiteral("front"); }
    void SetTitle(const QString &title) override { m_title = title; }

    bool Shown(int bar) const
    {
        // find() rather than operator[], which would insert the bar and make Touched() true for
        // one that was never set.
        const auto it = m_shown.find(bar);
        return it != m_shown.end() && it->second;
    }
    // Tells a bar that was hidden explicitly from one that was never mentioned; Shown() is false
    // for both.
    bool Touched(int bar) const { return m_shown.count(bar) != 0; }

    // Merely a non-zero value with no window behind it; a test that needs messages to arrive puts
    // a real handle here.
    HWND m_hwnd = 0x1234;
    std::map<int, bool> m_shown;
    QStringList m_log;
    QString m_title;
};

class FakeClientLink : public IClientLink
{
public:
    struct Post
    {
        HWND window;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    HWND FindClientWindow() override { return m_client; }
    bool Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Recorded before the result is chosen, so a post made to fail through m_postOk still
        // counts.
        m_posts.push_back({window, message, wParam, lParam});
        return m_postOk;
    }
    bool StartClient(const QString &parameters, int showCommand) override
    {
        m_starts << QStringLiteral("%1 %2").arg(parameters).arg(showCommand);
        return m_startOk;
    }
    size_t Count(UINT message) const
    {
        size_t n = 0;
        // The comparison adds 1 or 0 for each post, whichever window it went to.
        for (const auto &p : m_posts)
            n += p.message == message;
        return n;
    }

    // Zero means that no client window is found, which is the state a test starts from.
    HWND m_client = 0;
    bool m_postOk = true;
    bool m_startOk = true;
    // The keyword is needed because the method Post hides the struct of the same name.
    std::vector<struct Post> m_posts;
    QStringList m_starts;
};

// Document held in memory, whose single log shows the order of saves, added pages and view
// updates.
class FakeDocument : public IFrameDocument
{
public:
    int GetPageCount() const override { return m_pages; }
    QString GetPathName() const override { return m_path; }
    QString GetTitle() const override { return m_path; }
    // Hands out the member itself, so changes made by the code under test can be read in m_params.
    CFaxSendParams &SendParams() override { return m_params; }
    const CViewedFax &ViewedFax() const override { return m_viewed; }
    bool Save() override
    {
        // Logged even when m_saveOk makes the save fail, so the log shows attempts, not successes.
        m_log << QStringLiteral("save");
        return m_saveOk;
    }
    bool SaveAsNewTemp() override
    {
        m_log << QStringLiteral("save temp");
        return true;
    }
    bool AddImage(const QImage &image) override
    {
        m_log << QStringLiteral("add %1x%2").arg(image.width()).arg(image.height());
        // Keeps GetPageCount() in step: after ten added images a new fake reports 11 pages.
        // AppendPrintedFile leaves the count alone.
        ++m_pages;
        return true;
    }
    bool AppendPrintedFile(const QString &path) override
    {
        m_log << u"append "_qs + path;
        return true;
    }
    bool HasAnnotations() const override { return m_annotated; }
    bool SaveCopyAs() override
    {
        m_log << QStringLiteral("save as");
        return m_saveAsOk;
    }
    void OnInsertSignature() override { m_log << QStringLiteral("sign"); }
    // The hint is logged in decimal, as in "update 1027".
    void UpdateAllViews(LPARAM hint) override { m_log << QStringLiteral("update %1").arg(hint); }

    int m_pages = 1;
    // Only a string; the fake neither creates nor opens this file.
    QString m_path = QStringLiteral("/tmp/FAX00000001.tif");
    bool m_saveOk = true;
    bool m_annotated = false;
    bool m_saveAsOk = true;
    CFaxSendParams m_params;
    CViewedFax m_viewed;
    QStringList m_log;
};
