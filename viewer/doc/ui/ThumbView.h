#pragma once

#include "viewer/doc/DocObserver.h"

#include "platform/base/WinTypes.h"

#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QTimer>

#include <deque>
#include <unordered_map>
#include <vector>

class CFaxPage;
class CLintrelDoc;
class CLintrelView;

// The thumbnail pane beside the page view: one 120 × 120 picture per page, labelled
// "Page %d"; choosing one makes its page current. Print commands go on to the page view.
// The pictures are drawn a few at a time after the list is built, so that a long fax does
// not hold up the window, and kept for pages that did not change.
class CThumbView : public QListWidget, public IDocObserver
{
public:
    static constexpr UINT IDS_PAGE_LABEL = 20009;
    static constexpr QRgb kBackground = 0xFF9C9C9C; // RGB(156, 156, 156)
    static constexpr QRgb kFrame = 0xFFC0C0C0;      // RGB(192, 192, 192)
    // Pictures drawn in each turn of the event loop.
    static constexpr int kPicturesPerStep = 4;
    // An annotation being changed (typed into, dragged) has its pictures redrawn once the
    // changes pause this long, not after each key.
    static constexpr int kAnnotationSettleMs = 300;

    explicit CThumbView(CLintrelDoc &doc, QWidget *parent = nullptr);
    ~CThumbView() override;

    // The page view that takes the print commands.
    void SetPageView(CLintrelView *view) { m_pPageView = view; }

    // The pictures are not drawn until ReleasePictures: the rows stand with grey ones.
    void HoldPictures() { m_bHeld = true; }
    void ReleasePictures();
    // Builds the thumbnails and selects the first.
    void OnInitialUpdate();
    void OnUpdate(CLintrelDoc *doc, int hint) override;
    // Print, print without dialog and print preview, handed to the page view.
    bool OnCommand(UINT id);
    void BuildThumbnails();
    // Draws every picture still missing (or waiting for its annotations to settle) at once.
    void FillThumbnails();
    // Pictures still to be drawn.
    int PendingThumbnails() const;

    // A page's thumbnail: the page with its annotations fitted into 120 × 120 on grey, framed.
    static QImage Thumbnail(const CFaxPage &page);

private:
    void onCurrentRowChanged(int row);
    // Draws up to `count` missing pictures.
    void fillSome(int count);
    // The annotations settled: every page whose picture is old is drawn again, the current
    // one first.
    void redrawStale();
    // Pages added after the last row: rows for them, their pictures drawn after the others.
    void appendThumbnails();
    // Whether the rows show the document's first pages, each row its page.
    bool rowsArePrefix() const;

    CLintrelDoc &m_doc;
    CLintrelView *m_pPageView = nullptr;
    bool m_bBuilding = false;
    bool m_bHeld = false;
    // The size each page had when its picture was drawn: a split shrinks the current page.
    std::unordered_map<const CFaxPage *, QSize> m_drawnSizes;
    // The page of each row.
    std::vector<const CFaxPage *> m_rowPages;
    std::unordered_map<const CFaxPage *, QIcon> m_icons;
    // An empty grey picture that holds a page's place until its own is drawn, so that the
    // list lays its items out at their final size from the start.
    QIcon m_blank;
    // Pictures of pages that changed, shown until their new ones are drawn.
    std::unordered_map<const CFaxPage *, QIcon> m_stale;
    // The rows whose picture is still to be drawn, in order.
    std::deque<int> m_missing;
    QTimer m_fill;
    QTimer m_settle;
};
