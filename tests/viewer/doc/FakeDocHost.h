/*
 * Plays the frame and the client for tests of a document. What the document sends is kept in
 * public fields, and what it asks for is answered from fields the test sets beforehand, so a test
 * prepares answers, calls the document and then reads the records. One host can serve several
 * documents, and its records stay until the test clears them. The hint recorder does the same for
 * a document's observers.
 */
#pragma once

#include "../core/FakePageHost.h"

#include "viewer/doc/DocHost.h"
#include "viewer/doc/DocObserver.h"

#include "client/store/FaxHeader.h"
#include "platform/image/xImage.h"

#include <QMap>
#include <QStringList>

#include <vector>

// A document host that records what the document tells the frame, the client and the
// signature library, with a real program folder (a test's temporary one), which is also the
// install folder unless a test names another.
class CFakeDocHost : public IDocHost
{
public:
    // The options path is joined without a separator, so programFolder has to end with one.
    explicit CFakeDocHost(const QString &programFolder)
        : m_strInstallFolder(programFolder)
        , m_strProgramFolder(programFolder)
    {
        m_pageHost.m_strOptions = programFolder + QStringLiteral("UserSetting.ini");
    }

    QString InstallFolder() const override { return m_strInstallFolder; }
    QString ProgramFolder() const override { return m_strProgramFolder; }
    int ViewerMode() const override { return m_nMode; }
    void SetViewerMode(int mode) override { m_nMode = mode; }
    IPageHost *PageHost() override { return &m_pageHost; }
    HWND MainWindow() const override { return m_hWnd; }
    void SetMode(const QString &text) override { m_modeTexts << text; }
    void SetTitle(const QString &title) override { m_strTitle = title; }
    void SetStatusText(int pane, const QString &text) override { m_panes[pane] = text; }
    void SetPageIndicator(const QString &text) override { m_strIndicator = text; }
    // Leaves *text as the caller passed it unless m_bCollect is set.
    void CollectRecipients(FAX_HEADER *, QString *text) override
    {
        if (m_bCollect)
            *text = m_strRecipients;
    }
    UserBlock ReadUserBlock(QString *name) override
    {
        *name = m_strUser;
        return m_userBlock;
    }
    // The account is recorded before the answer, so a cancelled pick counts too. A null m_pick
    // plays the cancel; otherwise the caller gets a copy of its own and the test keeps its
    // picture.
    bool PickSignature(const QString &account, std::unique_ptr<CxImage> *image) override
    {
        m_picks << account;
        if (!m_pick)
            return false;
        *image = std::make_unique<CxImage>();
        (*image)->Copy(*m_pick);
        return true;
    }
    bool StartClient(const QString &parameters, int showCommand) override
    {
        m_clientStarts.push_back({parameters, showCommand});
        return true;
    }
    void SetPendingClientAction(const QString &action) override { m_strPending = action; }
    // A post refused because no client runs is not recorded.
    bool PostToClient(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (!m_bClientRuns)
            return false;
        m_posts.push_back({message, wParam, lParam});
        return true;
    }
    void EndPrintedContent() override { ++m_nPrintedEnded; }
    int m_nPrintedEnded = 0;

    struct Start
    {
        QString parameters;
        int showCommand;
    };
    struct Post
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    QString m_strInstallFolder;
    QString m_strProgramFolder;
    CFakePageHost m_pageHost;
    int m_nMode = 0;
    // The signature test expects this value as decimal text, "4242", in the client's parameters.
    HWND m_hWnd = 4242;
    QStringList m_modeTexts;
    QString m_strTitle;
    // Holds the last text of a pane; a pane without an entry was not written.
    QMap<int, QString> m_panes;
    QString m_strIndicator;
    bool m_bCollect = false;
    QString m_strRecipients;
    UserBlock m_userBlock = UserBlockAbsent;
    QString m_strUser;
    // Borrowed from the test, which keeps it alive while a document may ask for a signature.
    const CxImage *m_pick = nullptr;
    QStringList m_picks;
    std::vector<Start> m_clientStarts;
    QString m_strPending;
    bool m_bClientRuns = false;
    std::vector<Post> m_posts;
};

// A view that records the hints it is told.
class CHintRecorder : public IDocObserver
{
public:
    void OnUpdate(CLintrelDoc *, int hint) override { m_hints.push_back(hint); }
    std::vector<int> m_hints;
};
