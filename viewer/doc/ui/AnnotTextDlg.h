#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>

class CLintrelDoc;
class CTextObject;
class QComboBox;
class QPlainTextEdit;

// The floating editor of a text annotation: a caption-less tool window just below the text on
// the page, with its text, its size and its font face, changed live, and "Hide". The page view
// makes one, binds it to the annotation selected or inserted and moves it along.
class CAnnotTextDlg : public QWidget
{
public:
    static constexpr int IDD = 2090;
    static constexpr int IDC_TEXT = 2091;
    static constexpr int IDC_SIZE = 2092;
    static constexpr int IDC_FACE = 2093;
    // A font face of an annotation holds at most this many units.
    static constexpr int kMaxFaceUnits = 31;
    // The editor sits this far below the text as drawn.
    static constexpr int kGap = 5;

    explicit CAnnotTextDlg(CLintrelDoc &doc, QWidget *view = nullptr);

    // Shows the annotation's text, size and face (after it measured itself), the text
    // selected and focused.
    void Bind(CTextObject *annotation);
    // Places the editor for an annotation held at the screen point: left at x − hold x ×
    // zoom, top at y + (height − hold y) × zoom + 5.
    void MoveNextTo(const QPoint &screen, float zoom);
    static QPoint Position(const QPoint &screen, const QPoint &hold, int height, float zoom);
    // "Hide" and Enter: the annotation takes the text, the views redraw, the editor hides.
    void OnHide();

    // A size of the list read as an integer: "10.5" is 10.
    static int SizeOfText(const QString &text);
    QString SizeText() const;
    QString FaceName() const;
    CTextObject *Annotation() const { return m_pAnnotation; }
    // Whether the bound annotation is still on a page of the document.
    bool IsBoundAlive() const;
    QPlainTextEdit *TextEdit() const { return m_edit; }
    QComboBox *SizeBox() const { return m_size; }
    QComboBox *FaceBox() const { return m_face; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Applies a change to the annotation, tells the views and follows its growth.
    void changed(const std::function<void(CTextObject *)> &apply);

    CLintrelDoc &m_doc;
    CTextObject *m_pAnnotation = nullptr;
    float m_fZoom = 1.0f;
    bool m_bBinding = false;
    QPlainTextEdit *m_edit;
    QComboBox *m_size;
    QComboBox *m_face;
};
