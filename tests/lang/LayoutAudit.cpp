/*
 * Walks the widgets of a window and returns its faults as lines of text, without changing the
 * window. Both public checks start from Shown, the child widgets visible in the window, and pass
 * over the text of controls that were named as data, so Data must be called before them. Unmarked
 * compares texts with the pseudo marker and follows menus downwards. Cut first measures each kind
 * of control against its text, then compares the rectangles of siblings and parents. An empty list
 * means that no fault was found.
 */
#include "LayoutAudit.h"

#include "PseudoStrings.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFocusFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QRubberBand>
#include <QSizeGrip>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QToolBar>
#include <QToolButton>

namespace {

// A text worth reading: data such as "12", "100%" or ":" has no letter in it, and a product
// name alone stays as it is in every language.
bool HasLetters(const QString &text)
{
    // Only whole names are removed. "Kelmark 2" leaves " 2" and needs no translation, while
    // "Kelmark is ready" leaves " is ready" and does. The pattern is static so that it is compiled
    // once.
    static const QRegularExpression products(QStringLiteral(
        R"(\b(?:Orvane|Dunmere|Lintrel|Pemrith|Kelmark|Tavrek|Hollit|Skelvin|Brantis|Vessik)\b)"));
    const QString rest = QString(text).remove(products);
    for (QChar c : rest) {
        if (c.isLetter())
            return true;
    }
    return false;
}

// The text as drawn: a single "&" marks the mnemonic and takes no room, "&&" draws one "&".
QString Drawn(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skipping the "&" and copying what follows handles both cases: "&Options" gives "Options"
        // and "Fish && Chips" gives "Fish & Chips". An "&" at the very end has nothing after it
        // and is kept.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// The width of the longest line, since a text with line breaks needs no more room than that. An
// empty text gives 0.
int Widest(const QFontMetrics &fm, const QString &text)
{
    int widest = 0;
    for (const QString &line : Drawn(text).split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// The class is that of the control itself, but the name is the nearest one found going up through
// its parents, passing over Qt's internal "qt_" names. An unnamed label in a group called
// "options" reads QLabel 'options'; with no name on the way up it reads QLabel ''.
QString Name(const QWidget *w)
{
    QString path;
    for (const QObject *o = w; o; o = o->parent()) {
        if (!o->objectName().isEmpty() && !o->objectName().startsWith(QLatin1String("qt_"))) {
            path = o->objectName();
            break;
        }
    }
    return QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" '") + path
           + QLatin1Char('\'');
}

QString Quoted(const QString &text)
{
    return QStringLiteral(" \"") + text + QLatin1Char('"');
}

// Containers whose children are their own parts, laid out by the container itself.
bool OwnParts(const QWidget *w)
{
    // Cut asks this only when it collects parents, so just the direct children of these are left
    // uncompared. A page in a QStackedWidget is a parent of its own, and the controls on it are
    // still checked against each other.
    return qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QComboBox *>(w)
           || qobject_cast<const QAbstractScrollArea *>(w) || qobject_cast<const QTabBar *>(w)
           || qobject_cast<const QTabWidget *>(w) || qobject_cast<const QToolBar *>(w)
           || qobject_cast<const QSplitter *>(w) || qobject_cast<const QStackedWidget *>(w)
           || qobject_cast<const QToolButton *>(w);
}

// These are drawn over or around other controls on purpose, so counting them as siblings would
// report overlaps that are no fault.
bool Decoration(const QWidget *w)
{
    return qobject_cast<const QSizeGrip *>(w) || qobject_cast<const QFocusFrame *>(w)
           || qobject_cast<const QRubberBand *>(w);
}

// Reads the actions without opening the menu, and adds to the caller's list. The place grows with
// each level, as in "QMenuBar 'menu' > File > Recent", so that a fault deep in a submenu can be
// found.
void ReadMenu(const QMenu *menu, const QString &where, QStringList &out)
{
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        if (HasLetters(action->text()) && !PseudoStrings::IsMarked(action->text()))
            out << where + Quoted(action->text());
        if (action->menu())
            ReadMenu(action->menu(), where + QStringLiteral(" > ") + action->text(), out);
    }
}

} // namespace

LayoutAudit::LayoutAudit(QWidget *window)
    : m_window(window)
{}

LayoutAudit &LayoutAudit::Data(const QString &objectName)
{
    m_dataNames.insert(objectName);
    return *this;
}

LayoutAudit &LayoutAudit::Data(QWidget *control)
{
    m_data.insert(control);
    return *this;
}

// Climbs from the control to the window, so marking a container covers everything inside it. The
// window itself is not looked up: its title is read even if its name was given as data.
bool LayoutAudit::IsData(const QWidget *w) const
{
    for (; w && w != m_window; w = w->parentWidget()) {
        if (m_data.contains(w) || m_dataNames.contains(w->objectName()))
            return true;
    }
    return false;
}

QList<QWidget *> LayoutAudit::Shown() const
{
    QList<QWidget *> shown;
    for (QWidget *w : m_window->findChildren<QWidget *>()) {
        // Menus and dialogs owned by the window are windows themselves and are left out; menus are
        // reached through their buttons and bars instead. isVisibleTo is false when a parent in
        // between is hidden, which drops the controls of tab pages not in front.
        if (!w->isWindow() && w->isVisibleTo(m_window))
            shown << w;
    }
    return shown;
}

QStringList LayoutAudit::Unmarked() const
{
    QStringList out;
    auto check = [&](const QWidget *w, const QString &text) {
        if (HasLetters(text) && !PseudoStrings::IsMarked(text))
            out << Name(w) + Quoted(text);
    };
    check(m_window, m_window->windowTitle());
    for (QWidget *w : Shown()) {
        if (IsData(w))
            continue;
        // The order of these casts counts: a QToolButton is also a QAbstractButton, so it must be
        // tried first or its style and menu rules would not be reached.
        if (auto *label = qobject_cast<QLabel *>(w)) {
            check(w, label->text());
        } else if (auto *tool = qobject_cast<QToolButton *>(w)) {
            // An icon-only button draws its text only when it has no icon, so the text is passed
            // over only when both hold.
            if (tool->toolButtonStyle() != Qt::ToolButtonIconOnly || tool->icon().isNull())
                check(w, tool->text());
            if (tool->menu() && !IsData(tool->menu()))
                ReadMenu(tool->menu(), Name(w), out);
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            check(w, button->text());
            if (auto *push = qobject_cast<QPushButton *>(w); push && push->menu())
                ReadMenu(push->menu(), Name(w), out);
        } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
            check(w, group->title());
        } else if (auto *tabs = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                check(w, tabs->tabText(i));
        } else if (auto *header = qobject_cast<QHeaderView *>(w)) {
            // The titles come from the model, so a header without one has nothing to read.
            if (!header->model())
                continue;
            for (int i = 0; i < header->count(); ++i) {
                if (!header->isSectionHidden(i))
                    check(w,
                          header->model()
                              ->headerData(i, header->orientation(), Qt::DisplayRole)
                              .toString());
            }
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            // Items are read for fixed lists only; an editable combo is passed over here and in
            // Cut.
            if (combo->isEditable())
                continue;
            for (int i = 0; i < combo->count(); ++i)
                check(w, combo->itemText(i));
        } else if (auto *bar = qobject_cast<QMenuBar *>(w)) {
            // A bar's own titles are checked here, as ReadMenu reports only what lies below them.
            for (const QAction *action : bar->actions()) {
                if (!action->isVisible())
                    continue;
                check(w, action->text());
                if (action->menu() && !IsData(action->menu()))
                    ReadMenu(action->menu(), Name(w) + QStringLiteral(" > ") + action->text(), out);
            }
        }
    }
    return out;
}

// Data controls are left out of the text measurements only. They still take part in the second
// half, where a data control over a sibling or out of its parent is a fault like any other.
QStringList LayoutAudit::Cut() const
{
    QStringList out;
    auto fault = [&](const QWidget *w, const QString &text, int have, int need) {
        out << Name(w) + Quoted(text)
                   + QStringLiteral(": %1 px wide, needs %2").arg(have).arg(need);
    };
    const QList<QWidget *> shown = Shown();
    for (QWidget *w : shown) {
        if (IsData(w))
            continue;
        const QFontMetrics fm = w->fontMetrics();
        QStyle *style = w->style();
        if (auto *label = qobject_cast<QLabel *>(w)) {
            if (!HasLetters(label->text()))
                continue;
            // A wrapping label gives way in height, not width: it is asked how high its text gets
            // at its present width, and is cut if it has less.
            if (label->wordWrap()) {
                const int need = label->heightForWidth(label->width());
                if (label->height() < need)
                    out << Name(w) + Quoted(label->text())
                               + QStringLiteral(": %1 px high, needs %2")
                                     .arg(label->height())
                                     .arg(need);
            } else if (label->width() < label->sizeHint().width()) {
                fault(w, label->text(), label->width(), label->sizeHint().width());
            }
        } else if (auto *push = qobject_cast<QPushButton *>(w)) {
            if (!HasLetters(push->text()))
                continue;
            // The text, its icon, the button's margins and frame; not the style's smallest
            // button, which is a matter of looks.
            int need = Widest(fm, push->text()) + style->pixelMetric(QStyle::PM_ButtonMargin)
                       + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth);
            if (!push->icon().isNull())
                need += push->iconSize().width() + 4;
            if (push->menu())
                need += style->pixelMetric(QStyle::PM_MenuButtonIndicator);
            // With a text of 80 px, a button margin of 6 and a frame of 2, need is 80 + 6 + 4 =
            // 90, so a button 60 px wide is reported as "60 px wide, needs 90".
            if (push->width() < need)
                fault(w, push->text(), push->width(), need);
        } else if (auto *tool = qobject_cast<QToolButton *>(w)) {
            if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
                continue;
            if (HasLetters(tool->text()) && tool->width() < tool->sizeHint().width())
                fault(w, tool->text(), tool->width(), tool->sizeHint().width());
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            if (HasLetters(button->text()) && button->width() < button->sizeHint().width())
                fault(w, button->text(), button->width(), button->sizeHint().width());
        } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
            if (!HasLetters(group->title()))
                continue;
            // A title 90 px wide needs 106. A checkable group also draws its check box in the
            // title line, so the box and a gap are added.
            int need = Widest(fm, group->title()) + 16;
            if (group->isCheckable())
                need += style->pixelMetric(QStyle::PM_IndicatorWidth) + 6;
            if (group->width() < need)
                fault(w, group->title(), group->width(), need);
        } else if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            // The bar's size hint covers all tabs side by side, so the need belongs to the whole
            // row; the first tab's text only serves to identify it in the report.
            const int need = tabs->tabBar()->sizeHint().width();
            if (tabs->width() < need)
                fault(w, tabs->tabBar()->tabText(0), tabs->width(), need);
        } else if (auto *header = qobject_cast<QHeaderView *>(w)) {
            // Only horizontal headers are measured, because a section's size is its width there
            // and its height in a vertical one.
            if (!header->model() || header->orientation() != Qt::Horizontal)
                continue;
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i))
                    continue;
                const QString text
                    = header->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
                if (!HasLetters(text))
                    continue;
                int need = fm.horizontalAdvance(text)
                           + 2 * style->pixelMetric(QStyle::PM_HeaderMargin);
                // The sort arrow takes room only in the section sorted by, so the same title may
                // fit in one column and be cut in another.
                if (header->isSortIndicatorShown() && header->sortIndicatorSection() == i)
                    need += style->pixelMetric(QStyle::PM_HeaderMarkSize);
                if (header->sectionSize(i) < need)
                    fault(w, text, header->sectionSize(i), need);
            }
        } else if (auto *toolBar = qobject_cast<QToolBar *>(w)) {
            // The extension button shows when the bar has no room for all its buttons.
            auto *more = toolBar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
            if (more && more->isVisibleTo(m_window))
                out << Name(w)
                           + QStringLiteral(
                                 " hides buttons behind its extension: %1 px wide, needs %2")
                                 .arg(toolBar->width())
                                 .arg(toolBar->sizeHint().width());
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            if (combo->isEditable() || combo->count() == 0)
                continue;
            int widest = 0;
            QString longest;
            for (int i = 0; i < combo->count(); ++i) {
                const int advance = fm.horizontalAdvance(combo->itemText(i));
                // If the widest item fits, the others do too, so only that one is measured and
                // named. Of equally wide items the first is kept.
                if (advance > widest) {
                    widest = advance;
                    longest = combo->itemText(i);
                }
            }
            if (!HasLetters(longest))
                continue;
            QStyleOptionComboBox opt;
            opt.initFrom(combo);
            opt.editable = false;
            opt.frame = combo->hasFrame();
            // The style adds the frame and the arrow to the bare text size. Below, the combo's own
            // hint may lower this, except under the policy where the hint follows a minimum length
            // instead of the items and would hide a cut text.
            int need = style
                           ->sizeFromContents(QStyle::CT_ComboBox,
                                              &opt,
                                              QSize(widest, fm.height()),
                                              combo)
                           .width();
            // A combo sized to its items knows best what they need.
            if (combo->sizeAdjustPolicy() != QComboBox::AdjustToMinimumContentsLengthWithIcon)
                need = std::min(need, combo->sizeHint().width());
            if (combo->width() < need)
                fault(w, longest, combo->width(), need);
        }
    }

    // Siblings over each other, and controls standing out of their parent.
    QList<QWidget *> parents{m_window};
    // Geometry is relative to the parent, so controls can be compared only within one parent. The
    // window comes first, then every shown control that does not lay out its own parts.
    for (QWidget *w : shown) {
        if (!OwnParts(w))
            parents << w;
    }
    for (QWidget *parent : parents) {
        // What a scroll area shows is meant to be larger than its viewport. The content widget
        // inside is still in the list, so its controls are compared.
        if (parent->objectName() == QLatin1String("qt_scrollarea_viewport"))
            continue;
        QList<QWidget *> children;
        for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!child->isWindow() && child->isVisibleTo(m_window) && !Decoration(child)
                && !child->size().isEmpty())
                children << child;
        }
        for (qsizetype i = 0; i < children.size(); ++i) {
            const QRect a = children[i]->geometry();
            // The parent's rect starts at 0,0, the same coordinates as the child's geometry. In a
            // parent 300 px wide, a child at 290 and 200 px wide is reported.
            if (!parent->rect().contains(a))
                out << Name(children[i]) + QStringLiteral(" stands out of ") + Name(parent);
            // Starting after i reports each pair once. Both rectangles shrink by a pixel on every
            // side: beside a control covering 0 to 99, a neighbour starting at 98 passes and one
            // starting at 97 is reported.
            for (qsizetype j = i + 1; j < children.size(); ++j) {
                // Frames may share their edge pixel.
                if (a.adjusted(1, 1, -1, -1)
                        .intersects(children[j]->geometry().adjusted(1, 1, -1, -1)))
                    out << Name(children[i]) + QStringLiteral(" lies over ") + Name(children[j]);
            }
        }
    }
    return out;
}
