#pragma once

#include "client/app/doc/FaxDoc.h"

#include <QAbstractScrollArea>
#include <QImage>

#include <functional>

// The fax pane's scroll view: draws the current page of its document on a grey ground, a
// standard-resolution page doubled in height, and pans it with the left button. The view owns
// its document.
class CFaxView : public QAbstractScrollArea
{
public:
    explicit CFaxView(const QString &programFolder, QWidget *parent = nullptr);
    ~CFaxView() override;

    CFaxDoc &Document() { return m_doc; }
    // The zoom at which a fax line fills the window; run once the view has its size.
    void OnInitialUpdate();
    void OnUpdate(int hint);
    // The size of the page on screen at the current zoom.
    QSize ScrollSize() const;
    // The pixel readout of the last mouse move over the page.
    QString Readout() const { return m_readout; }
    // Called with the page label whenever it may have changed.
    void SetPageLabelHandler(std::function<void(const QString &)> handler)
    {
        m_onPageLabel = std::move(handler);
    }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void UpdateScrollSizes();
    QRect ImageRect() const;
    QPoint ScrollPos() const;

    CFaxDoc m_doc;
    bool m_initialised = false;
    QPoint m_dragScroll;
    QPoint m_dragPoint;
    QString m_readout;
    // The page as last drawn at its zoomed size: reducing a fax page smoothly takes longer than
    // a repaint while panning may.
    QImage m_cache;
    const CxImage *m_cachePage = nullptr;
    std::function<void(const QString &)> m_onPageLabel;
};
