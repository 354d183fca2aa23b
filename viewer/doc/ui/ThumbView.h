#pragma once

#include "viewer/doc/DocObserver.h"

#include "platform/base/WinTypes.h"

#include <QImage>
#include <QListWidget>

class CFaxPage;
class CLintrelDoc;
class CLintrelView;

// The thumbnail pane beside the page view: one 120 × 120 picture per page, labelled
// "Page %d"; choosing one makes its page current. Print commands go on to the page view.
class CThumbView : public QListWidget, public IDocObserver
{
public:
    static constexpr UINT IDS_PAGE_LABEL = 20009;
    static constexpr QRgb kBackground = 0xFF9C9C9C; // RGB(156, 156, 156)
    static constexpr QRgb kFrame = 0xFFC0C0C0;      // RGB(192, 192, 192)

    explicit CThumbView(CLintrelDoc &doc, QWidget *parent = nullptr);
    ~CThumbView() override;

    // The page view that takes the print commands.
    void SetPageView(CLintrelView *view) { m_pPageView = view; }

    // Builds the thumbnails and selects the first.
    void OnInitialUpdate();
    void OnUpdate(CLintrelDoc *doc, int hint) override;
    // Print, print without dialog and print preview, handed to the page view.
    bool OnCommand(UINT id);
    void BuildThumbnails();

    // A page's thumbnail: the page with its annotations fitted into 120 × 120 on grey, framed.
    static QImage Thumbnail(const CFaxPage &page);

private:
    void onCurrentRowChanged(int row);

    CLintrelDoc &m_doc;
    CLintrelView *m_pPageView = nullptr;
    bool m_bBuilding = false;
};
