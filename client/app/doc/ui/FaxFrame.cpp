/*
 * Builds the fax pane: a toolbar on top and the scroll view below it, which holds the document. A
 * button press goes to the document as a command id. The way back is the view's page label
 * handler, which refreshes the page field and the enabled state of the buttons. The decimal id
 * stored as an action's object name links both directions.
 */
#include "client/app/doc/ui/FaxFrame.h"

#include "client/app/doc/ui/FaxView.h"
#include "common/ui/ToolBarStrip.h"
#include "platform/ui/StringTable.h"

#include <QAction>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
constexpr UINT IDS_TOOLBAR_TITLE = 10001;
}

CFaxFrame::CFaxFrame(const QString &programFolder, const QString &installFolder, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("faxViewer"));
    m_toolBar = new QToolBar(LoadString(IDS_TOOLBAR_TITLE), this);
    m_toolBar->setObjectName(QString::number(IDR_TOOLBAR_FAXVIEW));
    // The view has to exist before any button can be used, since Document() goes through it.
    m_view = new CFaxView(programFolder, this);

    // Zero marks a separator; the page field sits between the page buttons.
    const UINT buttons[] = {CFaxDoc::ID_ZOOM_IN,
                            CFaxDoc::ID_ZOOM_OUT,
                            0,
                            CFaxDoc::ID_ROTATE_LEFT,
                            CFaxDoc::ID_ROTATE_RIGHT,
                            0,
                            CFaxDoc::ID_PREV_PAGE,
                            CFaxDoc::ID_PAGE_FIELD,
                            CFaxDoc::ID_NEXT_PAGE,
                            0,
                            CFaxDoc::ID_FAX_OCR};
    for (UINT id : buttons) {
        if (id == 0) {
            m_toolBar->addSeparator();
        } else if (id == CFaxDoc::ID_PAGE_FIELD) {
            m_pageField = new QLineEdit(m_toolBar);
            m_pageField->setObjectName(QString::number(id));
            m_pageField->setReadOnly(true);
            // Wide enough for four-digit page numbers on both sides of the slash, plus 8 pixels.
            m_pageField->setFixedWidth(m_pageField->fontMetrics().horizontalAdvance(u"0000/0000"_qs)
                                       + 8);
            m_pageField->setAlignment(Qt::AlignCenter);
            m_toolBar->addWidget(m_pageField);
        } else {
            QAction *action = m_toolBar->addAction(LoadString(id));
            // UpdateButtons reads the id back from this name, so it must stay a plain number.
            action->setObjectName(QString::number(id));
            connect(action, &QAction::triggered, this, [this, id] { Document().OnCommand(id); });
        }
    }
    // The relative path is appended as it stands, so installFolder must end with a separator.
    CToolBarStrip(installFolder + QStringLiteral("res/toolbar_faxview_ocr.png")).Apply(m_toolBar);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_view, 1);

    // Set after the toolbar is filled, because the handler uses m_pageField and the actions.
    m_view->SetPageLabelHandler([this](const QString &label) {
        if (m_pageField->text() != label)
            m_pageField->setText(label);
        UpdateButtons();
    });
    // Setting the handler does not call it, so the first button states are worked out here.
    UpdateButtons();
}

CFaxDoc &CFaxFrame::Document()
{
    return m_view->Document();
}

void CFaxFrame::UpdateButtons()
{
    for (QAction *action : m_toolBar->actions()) {
        bool ok = false;
        // Separators and the action that wraps the page field have no numeric name; the conversion
        // fails for them and they are left alone.
        const UINT id = action->objectName().toUInt(&ok);
        if (ok && id != CFaxDoc::ID_PAGE_FIELD)
            action->setEnabled(Document().CanCommand(id));
    }
}
