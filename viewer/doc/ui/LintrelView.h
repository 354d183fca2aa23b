#pragma once

#include "viewer/doc/DocObserver.h"
#include "viewer/doc/PagePicture.h"

#include "platform/base/WinTypes.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QPoint>
#include <QSize>

#include <memory>
#include <optional>

class CAnnotTextDlg;
class CFaxPage;
class CLintrelDoc;
class CTextObject;
class QPrinter;

// The viewer's page pane: the document's current page at its zoom, scrolled, with the mouse
// tools of the document's tool mode (select and drag a text annotation or pan, place the
// picked stamp, split the page, insert a text or a date stamp), printing, and the notice to the client that a
// fax was printed. The floating text editor is created on first use and lives with the view.
class CLintrelView : public QAbstractScrollArea, public IDocObserver
{
public:
    static constexpr UINT ID_FILE_PRINT = 57607;
    static constexpr UINT ID_FILE_PRINT_DIRECT = 57608;
    static constexpr UINT ID_FILE_PRINT_PREVIEW = 57609;
    static constexpr UINT IDS_SEAL_ON_PERFORATION = 51452;
    static constexpr UINT IDS_MESSAGE_CAPTION = 20010;
    // The background around the page.
    static constexpr QRgb kBackground = 0xFF9C9C9C; // RGB(156, 156, 156)
    // Without a page the scroll area is this large.
    static constexpr int kEmptyScrollSize = 100;

    explicit CLintrelView(CLintrelDoc &doc, QWidget *parent = nullptr);
    ~CLintrelView() override;

    // Fits a fax page's width into the window (zoom within [0.2, 2.0]) and sizes the scroll
    // area; the frame calls it once the view has its size.
    void OnInitialUpdate();
    void OnUpdate(CLintrelDoc *doc, int hint) override;
    // The print commands; false for another id.
    bool OnCommand(UINT id);

    // Prints pages from..to (1-based, clamped to the document) on the printer; a preview
    // does not tell the client. False when nothing could be printed.
    bool PrintPages(QPrinter &printer, int from, int to, bool preview);
    // After printing: unless previewing, the client learns that the fax (task, server) was
    // printed, when both ids are known.
    void OnEndPrinting(bool preview);

    // The scroll area's total size and position.
    QSize TotalSize() const { return m_totalSize; }
    QPoint ScrollPosition() const;
    void ScrollTo(const QPoint &position);
    // Where the current page lies in the window, and the page pixel under a window point
    // ((-1, -1) off the page).
    QRect PageRect() const;
    QPoint ClientToPage(const QPoint &client) const;
    // Recomputes the scroll area for the current page and zoom.
    void UpdateScrollSizes();

    CAnnotTextDlg *Editor() const { return m_pEditor.get(); }
    CTextObject *SelectedAnnotation() const { return m_pSelected; }
    int SplitLine() const { return m_nSplitY; }
    CLintrelDoc &Document() const { return m_doc; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void placeStamp(const QPoint &pagePoint);
    // Adds a new text (or date stamp) at the page point and binds the editor to it.
    void insertText(std::unique_ptr<CTextObject> text,
                    const QPoint &pagePoint,
                    const QPoint &screenPoint);
    void selectAt(const QPoint &pagePoint, const QPoint &screenPoint);
    void ensureEditor();
    void hideEditor();
    void setSplitLine(int y);
    void updateStampCursor();
    void setRanges();

    CLintrelDoc &m_doc;
    CTextObject *m_pSelected = nullptr;
    const CFaxPage *m_pLastDrawn = nullptr;
    QPoint m_pressPoint;
    QPoint m_pressScroll;
    QSize m_totalSize{kEmptyScrollSize, kEmptyScrollSize};
    std::optional<QCursor> m_stampCursor;
    float m_fStampZoom = 1.0f;
    int m_nSplitY = -1;
    std::unique_ptr<CAnnotTextDlg> m_pEditor;
    CPagePicture m_picture;
};
