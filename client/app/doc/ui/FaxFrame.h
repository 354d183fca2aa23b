#pragma once

#include <QWidget>

class CFaxDoc;
class CFaxView;
class QLineEdit;
class QToolBar;

// The client's own fax pane: a toolbar (zoom, rotate, pages with the page field, OCR) over the
// scroll view of the fax. Buttons go to the view's document.
class CFaxFrame : public QWidget
{
public:
    static constexpr int IDR_TOOLBAR_FAXVIEW = 1008;

    // The document keeps its settings in programFolder; the toolbar's picture lies in
    // installFolder.
    CFaxFrame(const QString &programFolder, const QString &installFolder, QWidget *parent = nullptr);

    CFaxView *View() const { return m_view; }
    CFaxDoc &Document();
    QLineEdit *PageField() const { return m_pageField; }

private:
    void UpdateButtons();

    CFaxView *m_view = nullptr;
    QToolBar *m_toolBar = nullptr;
    QLineEdit *m_pageField = nullptr;
};
