/*
 * Checks the texts and the layout of a window and returns what it finds as lists of readable
 * faults. The first check to ask for widgets or texts triggers one walk over the window, whose
 * result is kept and shared by the checks after it. Exemptions for data must therefore be
 * registered before any check, and the window must already be filled and laid out. The fit check
 * measures each control twice, first by font metrics and then by the style's own rectangles.
 * Expect runs the checks that suit a real translation and reports through googletest, while the
 * search for unmarked texts serves the pseudo language.
 */
#include "WindowCheck.h"

#include "PseudoStrings.h"

#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFocusFrame>
#include <QGlyphRun>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRubberBand>
#include <QScrollBar>
#include <QSizeGrip>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

// A text worth reading: data such as "12", "100%" or ":" has no letter in it, and a product
// name alone stays as it is in every language.
bool HasLetters(const QString &text)
{
    // Names are removed only as whole words, so a product name alone leaves nothing to judge,
    // while one followed by "Server" still leaves letters. The pattern is static, so it is built
    // once.
    static const QRegularExpression products(QStringLiteral(
        R"(\b(?:Orvane|Dunmere|Lintrel|Pemrith|Kelmark|Tavrek|Hollit|Skelvin|Brantis|Vessik)\b)"));
    const QString rest = QString(text).remove(products);
    return std::any_of(rest.begin(), rest.end(), [](QChar c) { return c.isLetter(); });
}

// The text as drawn: a single "&" marks the mnemonic and takes no room, "&&" draws one "&".
QString Drawn(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the "&" and takes the next character as it is: "&Options" becomes "Options" and
        // "Fish && Chips" becomes "Fish & Chips". A lone "&" at the very end has nothing to mark
        // and is kept.
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// A text with line breaks is as wide as its widest line, not as all its lines together; an empty
// text gives 0.
int Widest(const QFontMetrics &fm, const QString &text)
{
    int widest = 0;
    for (const QString &line : Drawn(text).split(u'\n'))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

QString LabelText(const QLabel *label)
{
    const QString text = label->text();
    // Follows the label's own decision: with AutoText, Qt looks at the string to see whether it is
    // markup.
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    // In a plain label "&" marks a mnemonic only when there is a buddy to focus; otherwise it is
    // drawn as it stands.
    if (!rich)
        return label->buddy() ? Drawn(text) : text;
    // Tags and entities are not drawn, so the markup is resolved first; otherwise tag names would
    // count as letters.
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// The control's class and the nearest object name up its parents.
QString Name(const QWidget *widget)
{
    // The search begins at the widget itself. Names starting with "qt_" are those Qt gives its
    // inner parts and would not help to find the control. An unnamed label in a dialog named
    // "library" yields "QLabel 'library'"; with no name at all the quotes stay empty.
    QString path;
    for (const QObject *o = widget; o; o = o->parent()) {
        if (!o->objectName().isEmpty() && !o->objectName().startsWith(u"qt_"_qs)) {
            path = o->objectName();
            break;
        }
    }
    return QString::fromLatin1(widget->metaObject()->className()) + u" '"_qs + path + u'\'';
}

QString Quoted(const QString &text)
{
    return u" \""_qs + text + u'"';
}

// Containers whose children are their own parts, laid out by the container itself.
bool OwnParts(const QWidget *w)
{
    // The layout checks go easy on these: children may cover each other or reach beyond the edge,
    // as a stacked widget's pages or a scrolled view do.
    return qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QComboBox *>(w)
           || qobject_cast<const QAbstractScrollArea *>(w) || qobject_cast<const QTabBar *>(w)
           || qobject_cast<const QTabWidget *>(w) || qobject_cast<const QToolBar *>(w)
           || qobject_cast<const QSplitter *>(w) || qobject_cast<const QStackedWidget *>(w)
           || qobject_cast<const QToolButton *>(w);
}

// These are meant to lie over other widgets and would otherwise be reported as overlaps.
bool Decoration(const QWidget *w)
{
    return qobject_cast<const QSizeGrip *>(w) || qobject_cast<const QFocusFrame *>(w)
           || qobject_cast<const QRubberBand *>(w);
}

// A visible widget that shows something of its own (not a container or a part of another
// control), whose rectangle must not share a pixel with another one's.
bool IsControl(const QWidget *widget)
{
    // A widget without a parent, or one that is a window itself, has no siblings to collide with.
    // The parent is then tested with inherits, which goes by class name and so also covers classes
    // derived from those listed.
    const QWidget *parent = widget->parentWidget();
    if (!parent || widget->isWindow())
        return false;
    // The inner parts of composite controls and bars lay themselves out.
    for (const char *owner : {"QComboBox",
                              "QAbstractSpinBox",
                              "QLineEdit",
                              "QTabBar",
                              "QToolBar",
                              "QMenuBar",
                              "QDockWidget",
                              "QStatusBar",
                              "QAbstractScrollArea"})
        if (parent->inherits(owner))
            return false;
    if (qobject_cast<const QScrollBar *>(widget))
        return false;
    return qobject_cast<const QLabel *>(widget) || qobject_cast<const QAbstractButton *>(widget)
           || qobject_cast<const QGroupBox *>(widget) || qobject_cast<const QLineEdit *>(widget)
           || qobject_cast<const QComboBox *>(widget)
           || qobject_cast<const QAbstractSpinBox *>(widget)
           || qobject_cast<const QAbstractScrollArea *>(widget)
           || qobject_cast<const QProgressBar *>(widget) || qobject_cast<const QSlider *>(widget)
           || qobject_cast<const QTabWidget *>(widget);
}

// The visible direct children of parent that take room.
QList<const QWidget *> Children(const QWidget *parent, const QWidget *window)
{
    QList<const QWidget *> children;
    // isVisibleTo asks whether the child would be seen if the window were shown, so the result
    // does not depend on the window being on the screen. Widgets of no size cannot cover anything
    // and are left out.
    for (const QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow() && child->isVisibleTo(window) && !Decoration(child)
            && !child->size().isEmpty())
            children << child;
    }
    return children;
}

bool IsForeignLetter(QChar ch)
{
    if (!ch.isLetter())
        return false;
    // An accented Latin letter is not foreign, a Cyrillic or Chinese one is. Common and inherited
    // characters belong to no single script and so prove nothing about the language.
    const QChar::Script script = ch.script();
    return script != QChar::Script_Latin && script != QChar::Script_Common
           && script != QChar::Script_Inherited;
}

QString Wide(int have, int need)
{
    return u"%1 px wide, needs %2"_qs.arg(have).arg(need);
}

// What the control's own text needs by the font: the text, its icon, margins and frame; not the
// style's smallest button, which is a matter of looks. Appends "text: fault" per text cut.
void FitFaults(const QWidget *w, QStringList &out)
{
    // Each branch below reports through this, so all faults read alike: the quoted text, a colon
    // and the measure.
    auto fault = [&](const QString &text, const QString &what) {
        out << Quoted(text) + u": "_qs + what;
    };
    const QFontMetrics fm = w->fontMetrics();
    QStyle *style = w->style();
    if (auto *label = qobject_cast<const QLabel *>(w)) {
        if (!HasLetters(label->text()))
            return;
        // A wrapping label can always be made narrower by adding lines, so its height is what
        // counts, at the width it has now.
        if (label->wordWrap()) {
            const int need = label->heightForWidth(label->width());
            if (label->height() < need)
                fault(label->text(), u"%1 px high, needs %2"_qs.arg(label->height()).arg(need));
        } else if (label->width() < label->sizeHint().width()) {
            // The size hint already includes the label's margin and indent. Only the width is
            // judged here; the height is left to LabelFault.
            fault(label->text(), Wide(label->width(), label->sizeHint().width()));
        }
    } else if (auto *push = qobject_cast<const QPushButton *>(w)) {
        if (!HasLetters(push->text()))
            return;
        // The margin counts once and the frame on both sides. With a text of 80, a margin of 6 and
        // a frame of 2 the need is 80 + 6 + 4 = 90; a 16 pixel icon with its gap of 4 makes it
        // 110.
        int need = Widest(fm, push->text()) + style->pixelMetric(QStyle::PM_ButtonMargin)
                   + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth);
        if (!push->icon().isNull())
            need += push->iconSize().width() + 4;
        if (push->menu())
            need += style->pixelMetric(QStyle::PM_MenuButtonIndicator);
        if (push->width() < need)
            fault(push->text(), Wide(push->width(), need));
    } else if (auto *tool = qobject_cast<const QToolButton *>(w)) {
        // An icon-only button draws no text, unless it has no icon, in which case the text is
        // drawn after all.
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
            return;
        if (HasLetters(tool->text()) && tool->width() < tool->sizeHint().width())
            fault(tool->text(), Wide(tool->width(), tool->sizeHint().width()));
    } else if (auto *button = qobject_cast<const QAbstractButton *>(w)) {
        // Check boxes, radio buttons and other plain buttons end up here, with a size hint that
        // includes the indicator. Push and tool buttons are QAbstractButtons too, so their
        // branches must come first.
        if (HasLetters(button->text()) && button->width() < button->sizeHint().width())
            fault(button->text(), Wide(button->width(), button->sizeHint().width()));
    } else if (auto *group = qobject_cast<const QGroupBox *>(w)) {
        if (!HasLetters(group->title()))
            return;
        // 16 pixels are allowed for the box's corners beside the title. A title of 100 needs 116,
        // and with a 13 pixel check indicator 116 + 13 + 6 = 135.
        int need = Widest(fm, group->title()) + 16;
        if (group->isCheckable())
            need += style->pixelMetric(QStyle::PM_IndicatorWidth) + 6;
        if (group->width() < need)
            fault(group->title(), Wide(group->width(), need));
    } else if (auto *tabs = qobject_cast<const QTabWidget *>(w)) {
        // The bar's size hint covers all tabs together, so the fault is about the row; the first
        // tab's text only shows which row is meant.
        const int need = tabs->tabBar()->sizeHint().width();
        if (tabs->width() < need)
            fault(tabs->tabBar()->tabText(0), Wide(tabs->width(), need));
    } else if (auto *header = qobject_cast<const QHeaderView *>(w)) {
        // Only column titles are limited by a section's width in this way, so vertical headers are
        // passed over.
        if (!header->model() || header->orientation() != Qt::Horizontal)
            return;
        for (int i = 0; i < header->count(); ++i) {
            if (header->isSectionHidden(i))
                continue;
            const QString text
                = header->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
            if (!HasLetters(text))
                continue;
            // The margin stands on both sides of the title, and the sort arrow takes room only in
            // the section that shows it.
            int need = fm.horizontalAdvance(text) + 2 * style->pixelMetric(QStyle::PM_HeaderMargin);
            if (header->isSortIndicatorShown() && header->sortIndicatorSection() == i)
                need += style->pixelMetric(QStyle::PM_HeaderMarkSize);
            if (header->sectionSize(i) < need)
                fault(text, Wide(header->sectionSize(i), need));
        }
    } else if (auto *combo = qobject_cast<const QComboBox *>(w)) {
        // The items of an editable box are values to type or pick, and an empty box has nothing to
        // cut.
        if (combo->isEditable() || combo->count() == 0)
            return;
        // The closed box shows one item at a time, so it has to hold the widest. If no item has
        // any width, longest stays empty and the letter test below ends the check.
        int widest = 0;
        QString longest;
        for (int i = 0; i < combo->count(); ++i) {
            const int advance = fm.horizontalAdvance(combo->itemText(i));
            if (advance > widest) {
                widest = advance;
                longest = combo->itemText(i);
            }
        }
        if (!HasLetters(longest))
            return;
        // The style is asked to add its frame and arrow to the bare text size, as those differ
        // from style to style.
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.editable = false;
        opt.frame = combo->hasFrame();
        int need
            = style->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(widest, fm.height()), combo)
                  .width();
        // A combo sized to its items knows best what they need.
        if (combo->sizeAdjustPolicy() != QComboBox::AdjustToMinimumContentsLengthWithIcon)
            need = std::min(need, combo->sizeHint().width());
        if (combo->width() < need)
            fault(longest, Wide(combo->width(), need));
    }
}

// What the style leaves for a button's text, and what the text needs.
QString ButtonFault(const QAbstractButton *button)
{
    // The option is filled by hand because the buttons' own initStyleOption is protected. It has
    // to describe the button as it is drawn, or the style would answer for a different one.
    QStyle::SubElement contents;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    if (auto *push = qobject_cast<const QPushButton *>(button)) {
        contents = QStyle::SE_PushButtonContents;
        // These flags can change the room inside: a style may keep space for the default frame or
        // the menu arrow.
        if (push->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        if (push->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        if (push->menu())
            option.features |= QStyleOptionButton::HasMenu;
    } else if (qobject_cast<const QCheckBox *>(button)) {
        contents = QStyle::SE_CheckBoxContents;
    } else if (qobject_cast<const QRadioButton *>(button)) {
        contents = QStyle::SE_RadioButtonContents;
    } else {
        return QString(); // tool buttons show their icon
    }
    // initFrom has put the button's present rectangle into the option, so this is the room at the
    // current size, not at the preferred one.
    const QRect room = button->style()->subElementRect(contents, &option, button);
    // With TextShowMnemonic the "&" of a mnemonic is not measured, just as it is not drawn.
    QSize need = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    if (!option.icon.isNull())
        need.rwidth() += option.iconSize.width() + 4;
    // Both directions must fit. A need of 90x16 in a room of 84x20 gives "needs 90x16, has 84x20".
    if (need.width() <= room.width() && need.height() <= room.height())
        return QString();
    return u"needs %1x%2, has %3x%4"_qs.arg(need.width())
        .arg(need.height())
        .arg(room.width())
        .arg(room.height());
}

QString LabelFault(const QLabel *label)
{
    if (label->wordWrap()) {
        const int need = label->heightForWidth(label->width());
        return need <= label->height()
                   ? QString()
                   : u"needs height %1, has %2"_qs.arg(need).arg(label->height());
    }
    // Without wrapping the size hint is the whole text on its own lines, so unlike FitFaults this
    // also finds a label that is too low.
    const QSize need = label->sizeHint();
    if (need.width() <= label->width() && need.height() <= label->height())
        return QString();
    return u"needs %1x%2, has %3x%4"_qs.arg(need.width())
        .arg(need.height())
        .arg(label->width())
        .arg(label->height());
}

QString GroupBoxFault(const QGroupBox *box)
{
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    // The check box moves the title to the right, so leaving it out would place the title's
    // rectangle wrongly.
    if (box->isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (box->isFlat())
        option.features |= QStyleOptionFrame::Flat;
    const QRect title
        = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    const int need = box->fontMetrics().size(Qt::TextShowMnemonic, box->title()).width();
    // right() is the last pixel inside, so a box 200 wide allows a title to end at 199. The title
    // must stay within the box at both ends, and its rectangle must hold the measured text.
    if (title.left() >= 0 && title.right() <= box->rect().right() && title.width() >= need)
        return QString();
    return u"title needs %1, box is %2 wide"_qs.arg(need).arg(box->width());
}

// What the style itself draws the text in: the room a button's style leaves, a label's full
// size hint (height too), a group box title's rectangle. Appends "text: fault".
void StyleFaults(const QWidget *w, QStringList &out)
{
    // There is no letter test here, so a cut "100%" is found too. Empty texts are skipped, which
    // leaves out labels that show only a picture, and tool buttons never yield a fault.
    QString text;
    QString fault;
    if (auto *label = qobject_cast<const QLabel *>(w)) {
        text = label->text();
        if (!text.isEmpty())
            fault = LabelFault(label);
    } else if (auto *button = qobject_cast<const QAbstractButton *>(w)) {
        text = button->text();
        if (!text.isEmpty())
            fault = ButtonFault(button);
    } else if (auto *box = qobject_cast<const QGroupBox *>(w)) {
        text = box->title();
        if (!text.isEmpty())
            fault = GroupBoxFault(box);
    }
    if (!fault.isEmpty())
        out << Quoted(text) + u": "_qs + fault;
}

} // namespace

WindowCheck::WindowCheck(QWidget *window)
    : m_window(window)
{}

// Exempts every widget of this name and all that lies inside it. Texts are filtered during the one
// walk, so a name added after the first check no longer removes texts already gathered. Returns
// the object so that calls can be chained.
WindowCheck &WindowCheck::Data(const QString &objectName)
{
    m_dataNames.insert(objectName);
    return *this;
}

// The same exemption for one known control, useful when it has no name of its own.
WindowCheck &WindowCheck::Data(QWidget *control)
{
    m_data.insert(control);
    return *this;
}

bool WindowCheck::IsData(const QWidget *widget) const
{
    // Climbs through the parents, so marking a container covers its contents. It stops before the
    // window, so the window itself cannot be exempted and its title is checked in any case.
    for (; widget && widget != m_window; widget = widget->parentWidget()) {
        if (m_data.contains(widget) || m_dataNames.contains(widget->objectName()))
            return true;
    }
    return false;
}

const QList<QWidget *> &WindowCheck::Shown() const
{
    // The list still holds the data widgets; callers that judge texts must ask IsData themselves.
    Walk();
    return m_shown;
}

const std::vector<WindowCheck::Text> &WindowCheck::Texts() const
{
    Walk();
    return m_texts;
}

void WindowCheck::Walk() const
{
    // The window is read once. Changes made to it after the first check are not seen, and a new
    // WindowCheck is needed for them.
    if (m_walked)
        return;
    m_walked = true;
    for (QWidget *widget : m_window->findChildren<QWidget *>()) {
        // A widget counts as hidden when a parent below the window is hidden, so only the current
        // page of a tab widget is gathered.
        if (!widget->isWindow() && widget->isVisibleTo(m_window))
            m_shown << widget;
    }

    const QString title = m_window->windowTitle();
    // The title is not drawn by the window's own widgets, so the application's font stands in for
    // measuring its glyphs.
    Add(m_window, title, title, QApplication::font());
    // The order of the branches matters: a tool button is also a QAbstractButton and has to be
    // caught before the general case, where an icon-only button's unseen text would be added.
    for (QWidget *widget : std::as_const(m_shown)) {
        if (IsData(widget))
            continue;
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            Add(widget, label->text(), LabelText(label), label->font());
        } else if (auto *tool = qobject_cast<QToolButton *>(widget)) {
            if (tool->toolButtonStyle() != Qt::ToolButtonIconOnly || tool->icon().isNull())
                Add(widget, tool->text(), Drawn(tool->text()), tool->font());
            // A menu is a window of its own and therefore not among the shown widgets, so it is
            // reached through the button or action that opens it.
            if (tool->menu() && !IsData(tool->menu()))
                AddMenu(Name(widget), tool->menu());
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            Add(widget, button->text(), Drawn(button->text()), button->font());
            if (auto *push = qobject_cast<QPushButton *>(widget); push && push->menu())
                AddMenu(Name(widget), push->menu());
        } else if (auto *box = qobject_cast<QGroupBox *>(widget)) {
            Add(widget, box->title(), Drawn(box->title()), box->font());
        } else if (auto *tabs = qobject_cast<QTabBar *>(widget)) {
            // The titles of all tabs are taken, although only the current page's contents are.
            for (int i = 0; i < tabs->count(); ++i)
                Add(widget, tabs->tabText(i), Drawn(tabs->tabText(i)), tabs->font());
        } else if (auto *bar = qobject_cast<QMenuBar *>(widget)) {
            for (QAction *action : bar->actions()) {
                if (!action->isVisible())
                    continue;
                Add(widget, action->text(), Drawn(action->text()), bar->font());
                // The path shows how to get to the entry: the menu bar's name, then " > " and the
                // menu's title.
                if (action->menu() && !IsData(action->menu()))
                    AddMenu(Name(widget) + u" > "_qs + action->text(), action->menu());
            }
        } else if (auto *header = qobject_cast<QHeaderView *>(widget)) {
            if (!header->model())
                continue;
            for (int section = 0; section < header->count(); ++section) {
                if (header->isSectionHidden(section))
                    continue;
                // Takes vertical headers as well, unlike the fit check, since their texts need
                // translating too.
                const QString text
                    = header->model()
                          ->headerData(section, header->orientation(), Qt::DisplayRole)
                          .toString();
                Add(widget, text, text, header->font());
            }
        } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            // Typed items are not expected to be translated and Unmarked skips them. Choice items
            // must be marked, but the counts behind Expect leave both kinds out.
            const Kind kind = combo->isEditable() ? Kind::Typed : Kind::Choice;
            for (int i = 0; i < combo->count(); ++i)
                Add(widget, combo->itemText(i), combo->itemText(i), combo->font(), kind);
        } else if (auto *dock = qobject_cast<QDockWidget *>(widget)) {
            Add(widget, dock->windowTitle(), dock->windowTitle(), dock->font());
        }
    }
}

void WindowCheck::Add(const QWidget *widget,
                      const QString &text,
                      const QString &shown,
                      const QFont &font,
                      Kind kind) const
{
    // Blank texts are dropped, but others are stored with their spaces, as the checks compare and
    // quote them unchanged.
    if (!text.trimmed().isEmpty())
        m_texts.push_back({Name(widget), text, shown, font, kind});
}

void WindowCheck::AddMenu(const QString &where, const QWidget *menu) const
{
    // Goes down into submenus, adding each title to the path. The menu need not be open, as its
    // actions exist without it being shown.
    for (QAction *action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        const QString text = action->text();
        if (!text.trimmed().isEmpty())
            m_texts.push_back({where, text, Drawn(text), menu->font(), Kind::Fixed});
        if (action->menu())
            AddMenu(where + u" > "_qs + text, action->menu());
    }
}

QStringList WindowCheck::MissingGlyphs() const
{
    QStringList faults;
    for (const Text &text : Texts()) {
        // Line breaks and tabs are drawn as space, not as glyphs of the font.
        QString shown = text.shown;
        for (QChar &ch : shown)
            if (ch == u'\t' || ch == u'\r' || ch == QChar::LineSeparator)
                ch = u' ';
        // Each line is laid out separately, so the report names the line with the missing letter
        // and not the whole text.
        for (const QString &line : shown.split(u'\n')) {
            QTextLayout layout(line, text.font);
            layout.beginLayout();
            // The line is made so wide that it never wraps; createLine returns an invalid line
            // once the text is used up, which ends the loop.
            for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine())
                row.setLineWidth(1e6);
            layout.endLayout();
            bool missing = false;
            // Each run is one font of the fallback chain; index 0 is the font's "missing" box.
            for (const QGlyphRun &run : layout.glyphRuns())
                missing = missing || run.glyphIndexes().contains(0);
            if (missing)
                faults << text.where + u": "_qs + line;
        }
    }
    return faults;
}

QStringList WindowCheck::Unmarked() const
{
    QStringList faults;
    for (const Text &text : Texts()) {
        // The raw text is tested, before any mnemonic or markup is resolved. "Status" is reported,
        // while "12" and a bare product name pass.
        if (text.kind != Kind::Typed && HasLetters(text.text) && !PseudoStrings::IsMarked(text.text))
            faults << text.where + Quoted(text.text);
    }
    return faults;
}

QStringList WindowCheck::CutTexts() const
{
    // Two measures, by the font and by the style: a text either finds cut is cut.
    QStringList faults;
    for (const QWidget *widget : Shown()) {
        if (IsData(widget))
            continue;
        QStringList cut;
        // The style is asked only when the font measure found nothing, so one control is not
        // reported twice for the same cut.
        FitFaults(widget, cut);
        if (cut.isEmpty())
            StyleFaults(widget, cut);
        for (const QString &fault : std::as_const(cut))
            faults << Name(widget) + fault;
    }
    return faults;
}

QStringList WindowCheck::Overlaps() const
{
    QStringList faults;
    // A copy, so adding the window in front leaves the gathered list as it is. The window has to
    // be added because it is not one of its own children.
    QList<QWidget *> parents = Shown();
    parents.prepend(m_window);
    for (const QWidget *parent : std::as_const(parents)) {
        // A composite control lays out its own parts, and so does a scroll area's viewport.
        const bool ownParts = parent != m_window && OwnParts(parent);
        const bool viewport = parent->objectName() == QLatin1String("qt_scrollarea_viewport");
        const QList<const QWidget *> children = Children(parent, m_window);
        for (qsizetype i = 0; i < children.size(); ++i) {
            // Starting after i compares each pair once and no widget with itself.
            for (qsizetype j = i + 1; j < children.size(); ++j) {
                // Siblings' geometries share the parent's coordinates and can be compared
                // directly.
                const QRect a = children[i]->geometry();
                const QRect b = children[j]->geometry();
                // Frames may share their edge pixel; controls of their own no pixel at all.
                const bool over = (!ownParts && !viewport
                                   && a.adjusted(1, 1, -1, -1).intersects(b.adjusted(1, 1, -1, -1)))
                                  || (IsControl(children[i]) && IsControl(children[j])
                                      && a.intersects(b));
                // Take one widget over x 0 to 99 and its neighbour from 99 on. Shrunk by a pixel
                // on each side they end at 98 and start at 100, so two plain frames pass, but two
                // controls share pixel 99 and are reported.
                if (over)
                    faults << Name(children[i]) + u" lies over "_qs + Name(children[j]);
            }
        }
    }
    return faults;
}

QStringList WindowCheck::OutOfParent() const
{
    QStringList faults;
    QList<QWidget *> parents{m_window};
    for (QWidget *widget : Shown()) {
        // Parents that arrange their own parts are not examined, though ordinary containers
        // further inside them still are.
        if (!OwnParts(widget))
            parents << widget;
    }
    for (const QWidget *parent : std::as_const(parents)) {
        // What a viewport holds is meant to be larger than the viewport and to be scrolled.
        if (parent->objectName() == QLatin1String("qt_scrollarea_viewport"))
            continue;
        for (const QWidget *child : Children(parent, m_window)) {
            // A single pixel outside is enough. In a parent 300 wide, a child at x 250 with a
            // width of 60 ends at 309, beyond the last pixel 299.
            if (!parent->rect().contains(child->geometry()))
                faults << Name(child) + u" stands out of "_qs + Name(parent);
        }
    }
    return faults;
}

QStringList WindowCheck::ToolbarOverflow() const
{
    QStringList faults;
    for (const QWidget *widget : Shown()) {
        auto *toolBar = qobject_cast<const QToolBar *>(widget);
        if (!toolBar || IsData(widget))
            continue;
        // The extension button shows when the bar has no room for all its buttons.
        auto *more = toolBar->findChild<QToolButton *>(u"qt_toolbar_ext_button"_qs);
        // The button is found by the name Qt gives it. It may exist without being needed, so its
        // visibility decides.
        if (more && more->isVisibleTo(m_window))
            faults << Name(widget)
                          + u" hides buttons behind its extension: %1 px wide, needs %2"_qs
                                .arg(toolBar->width())
                                .arg(toolBar->sizeHint().width());
    }
    return faults;
}

int WindowCheck::LetterTexts() const
{
    // Counts the drawn text without removing product names, so a label with only such a name
    // counts here but never as foreign.
    return int(std::count_if(Texts().begin(), Texts().end(), [](const Text &text) {
        return text.kind == Kind::Fixed
               && std::any_of(text.shown.begin(), text.shown.end(), [](QChar ch) {
                      return ch.isLetter();
                  });
    }));
}

int WindowCheck::ForeignTexts() const
{
    // One foreign letter is enough, so a translated text with an English name in it still counts
    // as translated.
    return int(std::count_if(Texts().begin(), Texts().end(), [](const Text &text) {
        return text.kind == Kind::Fixed
               && std::any_of(text.shown.begin(), text.shown.end(), IsForeignLetter);
    }));
}

void WindowCheck::Expect(QWidget *window, const QString &program, int lcid, const QString &name)
{
    // The same name serves the picture and the trace, so a failure message leads straight to its
    // screenshot.
    const QString picture = u"%1-%2-%3"_qs.arg(program).arg(lcid).arg(name);
    SCOPED_TRACE(picture.toStdString());
    // Lay out what the last texts changed (posted layout requests); nothing waited for.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // The picture first, so that a failing check can be looked at.
    EXPECT_TRUE(SaveScreenshot(window, u"lang/"_qs + picture));

    // Made only after the layout has settled, because it reads the window once. No exemptions are
    // registered here, so every shown text is judged.
    const WindowCheck check(window);
    QStringList english;
    // Gathered only for the failure message: the fixed texts without any foreign letter, including
    // numbers and product names.
    for (const Text &text : check.Texts())
        if (text.kind == Kind::Fixed
            && !std::any_of(text.shown.begin(), text.shown.end(), IsForeignLetter))
            english << text.where + u": "_qs + text.shown;
    // A window that shows no words at all must not pass as translated.
    EXPECT_GT(check.LetterTexts(), 0);
    // More than half must be foreign: of 20 texts 11 are enough, while 10 fail because 20 is not
    // greater than 20. The remainder leaves room for names and terms that stay in Latin letters,
    // so this suits only languages written in another script.
    EXPECT_GT(2 * check.ForeignTexts(), check.LetterTexts()) << "still in English:\n"
                                                             << english.join(u'\n').toStdString();
    // These are expectations and not assertions, so one run reports missing glyphs, cut texts and
    // overlaps together.
    const QStringList missing = check.MissingGlyphs();
    EXPECT_TRUE(missing.isEmpty()) << "letters without a glyph:\n"
                                   << missing.join(u'\n').toStdString();
    const QStringList cut = check.CutTexts();
    EXPECT_TRUE(cut.isEmpty()) << "cut texts:\n" << cut.join(u'\n').toStdString();
    const QStringList overlaps = check.Overlaps();
    EXPECT_TRUE(overlaps.isEmpty()) << "overlapping controls:\n"
                                    << overlaps.join(u'\n').toStdString();
}
