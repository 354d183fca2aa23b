/*
 * Edits one text annotation of the document in place, from a small window that floats over the
 * view. Bind loads the annotation into the controls; after that each control's change signal goes
 * through changed, which writes to the annotation, measures it again, marks the document modified
 * and tells the views. The annotation belongs to its page and can vanish while the editor still
 * points to it, so every later write first asks IsBoundAlive. MoveNextTo places the window and
 * keeps the zoom that changed needs to follow the text's growth.
 */
#include "viewer/doc/ui/AnnotTextDlg.h"

#include "viewer/doc/LintrelDoc.h"

#include "viewer/core/FaxPage.h"
#include "viewer/core/FaxPageList.h"
#include "viewer/core/TextObject.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cmath>

CAnnotTextDlg::CAnnotTextDlg(CLintrelDoc &doc, QWidget *view)
    : QWidget(view, Qt::Tool | Qt::FramelessWindowHint)
    , m_doc(doc)
    , m_edit(new QPlainTextEdit(this))
    , m_size(new QComboBox(this))
    , m_face(new QComboBox(this))
{
    setObjectName(QString::number(IDD));
    m_edit->setObjectName(QString::number(IDC_TEXT));
    m_size->setObjectName(QString::number(IDC_SIZE));
    m_face->setObjectName(QString::number(IDC_FACE));
    auto *hide = new QPushButton(tr("Hide"), this);
    hide->setObjectName(QStringLiteral("1"));
    hide->setDefault(true);

    m_size->addItems({QStringLiteral("7.5"),
                      QStringLiteral("9"),
                      QStringLiteral("10.5"),
                      QStringLiteral("12"),
                      QStringLiteral("14"),
                      QStringLiteral("15"),
                      QStringLiteral("16"),
                      QStringLiteral("18"),
                      QStringLiteral("22"),
                      QStringLiteral("24"),
                      QStringLiteral("26"),
                      QStringLiteral("36"),
                      QStringLiteral("42")});
    // A list to choose from: a typed size (500, 0) would give a text no page can hold.
    m_size->setEditable(false);
    // Vertical faces ("@" names) would draw the text on its side.
    for (const QString &family : QFontDatabase::families())
        if (!family.startsWith(u'@'))
            m_face->addItem(family);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->addWidget(m_edit, 0, 0, 1, 5);
    grid->addWidget(new QLabel(tr("Size"), this), 1, 0);
    grid->addWidget(m_size, 1, 1);
    grid->addWidget(new QLabel(tr("Font"), this), 1, 2);
    grid->addWidget(m_face, 1, 3);
    grid->addWidget(hide, 1, 4);
    m_edit->setFixedHeight(m_edit->fontMetrics().lineSpacing() * 3 + 8);
    resize(sizeHint());

    // The signals are connected after the lists are filled, so filling them triggers no handler.
    connect(hide, &QPushButton::clicked, this, [this] { OnHide(); });
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_edit->toPlainText();
        changed([text](CTextObject *a) { a->m_strText = text; });
    });
    connect(m_size, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        const int size = SizeOfText(text);
        if (size > 0)
            changed([size](CTextObject *a) { a->m_nSize = size; });
    });
    connect(m_face, &QComboBox::currentTextChanged, this, [this](const QString &face) {
        if (!face.isEmpty())
            changed([face](CTextObject *a) { a->m_font.setFamily(face.left(kMaxFaceUnits)); });
    });
}

int CAnnotTextDlg::SizeOfText(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && value > 0 && value < 1000 ? int(value) : 0;
}

QString CAnnotTextDlg::SizeText() const
{
    return m_size->currentText();
}

QString CAnnotTextDlg::FaceName() const
{
    return m_face->currentText();
}

void CAnnotTextDlg::Bind(CTextObject *annotation)
{
    m_pAnnotation = annotation;
    if (!annotation)
        return;
    annotation->CalcRect();
    // Setting the controls fires the same signals as the user's input. While this flag is set,
    // changed ignores them, so binding neither marks the document modified nor writes half-loaded
    // values back.
    m_bBinding = true;
    m_edit->setPlainText(annotation->m_strText);
    // The first size that reads as the annotation's: 10 shows "10.5", as it was chosen.
    m_size->setCurrentIndex(
        m_size->findText(QString::number(annotation->m_nSize), Qt::MatchStartsWith));
    const int face = m_face->findText(annotation->m_font.family());
    // A face that is not in the list leaves the box as it was, and the annotation keeps its own
    // font until the user picks another.
    if (face >= 0)
        m_face->setCurrentIndex(face);
    m_bBinding = false;
    m_edit->setFocus();
    m_edit->selectAll();
}

QPoint CAnnotTextDlg::Position(const QPoint &screen, const QPoint &hold, int height, float zoom)
{
    // The hold point is in page pixels from the annotation's corner, hence the zoom; the gap is in
    // screen pixels and is not scaled. Screen (400, 300), hold (20, 10), height 50 and zoom 0.5
    // give (390, 325).
    return QPoint(int(screen.x() - hold.x() * zoom),
                  int(screen.y() + (height - hold.y()) * zoom + kGap));
}

void CAnnotTextDlg::MoveNextTo(const QPoint &screen, float zoom)
{
    // Stored even when no annotation is alive, since changed uses it for later moves.
    m_fZoom = zoom;
    if (!IsBoundAlive())
        return;
    move(Position(screen, m_pAnnotation->m_grab, m_pAnnotation->GetRect().height(), zoom));
}

bool CAnnotTextDlg::IsBoundAlive() const
{
    // Flattening (rotation, saving) and removing pages free the annotations: the editor then
    // holds the address of nothing and must not write through it.
    if (!m_pAnnotation)
        return false;
    CFaxPageList &pages = m_doc.PageList();
    for (int i = 0; i < pages.GetCount(); ++i) {
        const CFaxPage *page = pages.GetPage(i);
        // Only addresses are compared; the bound pointer itself is never followed here, because it
        // may already be freed.
        for (int j = 0; j < page->GetCount(); ++j)
            if (page->GetAt(j) == m_pAnnotation)
                return true;
    }
    return false;
}

void CAnnotTextDlg::changed(const std::function<void(CTextObject *)> &apply)
{
    if (m_bBinding || !IsBoundAlive())
        return;
    // The height must be read before the change is applied, as CalcRect then replaces the
    // rectangle.
    const int before = m_pAnnotation->GetRect().height();
    apply(m_pAnnotation);
    m_pAnnotation->CalcRect();
    m_doc.SetModifiedFlag();
    m_doc.UpdateAllViews(nullptr, CLintrelDoc::HINT_ANNOTATION);
    const int grown = m_pAnnotation->GetRect().height() - before;
    // Growth is in page pixels: a text 40 higher at zoom 0.5 moves the window down 20, and a
    // shorter text moves it back up.
    if (grown != 0)
        move(pos() + QPoint(0, int(std::lround(grown * m_fZoom))));
}

void CAnnotTextDlg::OnHide()
{
    // Writes the text directly instead of through changed, so hiding does not by itself mark the
    // document modified. The views are told and the window hides even when the annotation is gone.
    if (IsBoundAlive()) {
        m_pAnnotation->m_strText = m_edit->toPlainText();
        m_pAnnotation->CalcRect();
    }
    m_doc.UpdateAllViews(nullptr, CLintrelDoc::HINT_ANNOTATION);
    hide();
}

void CAnnotTextDlg::keyPressEvent(QKeyEvent *event)
{
    // Enter outside the text (which takes new lines) is "Hide", as in a dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnHide();
        return;
    }
    QWidget::keyPressEvent(event);
}
