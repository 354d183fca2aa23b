#include "WindowCheck.h"

#include "platform/text/CodePage.h"
#include "platform/ui/StringTable.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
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
#include <QScrollBar>
#include <QSlider>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolBar>
#include <QToolButton>

namespace {

// The text as drawn: "&&" is one '&', a single '&' marks the mnemonic and is not drawn.
QString WithoutMnemonics(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

QString LabelText(const QLabel *label)
{
    const QString text = label->text();
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return label->buddy() ? WithoutMnemonics(text) : text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

QString Describe(const QWidget *widget)
{
    QString where = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        where += u" #"_qs + widget->objectName();
    return where;
}

// A visible widget that shows something of its own (not a container or a part of another
// control), whose rectangle must not cover another one's.
bool IsControl(const QWidget *widget)
{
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

bool IsForeignLetter(QChar ch)
{
    if (!ch.isLetter())
        return false;
    const QChar::Script script = ch.script();
    return script != QChar::Script_Latin && script != QChar::Script_Common
           && script != QChar::Script_Inherited;
}

// What a button's style leaves for its text, and what the text needs.
QString ButtonFault(const QAbstractButton *button)
{
    QStyle::SubElement contents;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    if (auto *push = qobject_cast<const QPushButton *>(button)) {
        contents = QStyle::SE_PushButtonContents;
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
    const QRect room = button->style()->subElementRect(contents, &option, button);
    QSize need = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    if (!option.icon.isNull())
        need.rwidth() += option.iconSize.width() + 4;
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
    if (box->isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (box->isFlat())
        option.features |= QStyleOptionFrame::Flat;
    const QRect title
        = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    const int need = box->fontMetrics().size(Qt::TextShowMnemonic, box->title()).width();
    if (title.left() >= 0 && title.right() <= box->rect().right() && title.width() >= need)
        return QString();
    return u"title needs %1, box is %2 wide"_qs.arg(need).arg(box->width());
}

} // namespace

WindowCheck::WindowCheck(QWidget *window)
    : m_window(window)
{
    Add(u"window title"_qs, window->windowTitle(), QApplication::font());
    const auto widgets = window->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (!widget->isVisibleTo(window) || widget->isWindow())
            continue;
        const QString where = Describe(widget);
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            Add(where, LabelText(label), label->font());
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            auto *tool = qobject_cast<QToolButton *>(button);
            if (!tool || tool->toolButtonStyle() != Qt::ToolButtonIconOnly)
                Add(where, WithoutMnemonics(button->text()), button->font());
        } else if (auto *box = qobject_cast<QGroupBox *>(widget)) {
            Add(where, WithoutMnemonics(box->title()), box->font());
        } else if (auto *tabs = qobject_cast<QTabBar *>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                Add(where + u" tab %1"_qs.arg(i), WithoutMnemonics(tabs->tabText(i)), tabs->font());
        } else if (auto *bar = qobject_cast<QMenuBar *>(widget)) {
            for (QAction *action : bar->actions()) {
                if (!action->isVisible())
                    continue;
                Add(where, WithoutMnemonics(action->text()), bar->font());
                if (action->menu())
                    AddMenu(where + u" > "_qs + WithoutMnemonics(action->text()), action->menu());
            }
        } else if (auto *header = qobject_cast<QHeaderView *>(widget)) {
            if (!header->model())
                continue;
            for (int section = 0; section < header->count(); ++section) {
                if (!header->isSectionHidden(section))
                    Add(where + u" section %1"_qs.arg(section),
                        header->model()
                            ->headerData(section, header->orientation(), Qt::DisplayRole)
                            .toString(),
                        header->font());
            }
        } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                Add(where + u" item %1"_qs.arg(i), combo->itemText(i), combo->font(), false);
        } else if (auto *dock = qobject_cast<QDockWidget *>(widget)) {
            Add(where + u" title"_qs, dock->windowTitle(), dock->font());
        }
    }
}

void WindowCheck::Add(const QString &where, const QString &text, const QFont &font, bool fixed)
{
    if (!text.trimmed().isEmpty())
        m_texts.push_back({where, text, font, fixed});
}

void WindowCheck::AddMenu(const QString &where, QWidget *menu)
{
    for (QAction *action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        const QString text = WithoutMnemonics(action->text());
        Add(where, text, menu->font());
        if (action->menu())
            AddMenu(where + u" > "_qs + text, action->menu());
    }
}

QStringList WindowCheck::MissingGlyphs() const
{
    QStringList faults;
    for (const Text &text : m_texts) {
        // Line breaks and tabs are drawn as space, not as glyphs of the font.
        QString shown = text.text;
        for (QChar &ch : shown)
            if (ch == u'\t' || ch == u'\r' || ch == QChar::LineSeparator)
                ch = u' ';
        for (const QString &line : shown.split(u'\n')) {
            QTextLayout layout(line, text.font);
            layout.beginLayout();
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

QStringList WindowCheck::CutTexts() const
{
    QStringList faults;
    const auto widgets = m_window->findChildren<QWidget *>();
    for (const QWidget *widget : widgets) {
        if (!widget->isVisibleTo(m_window) || widget->isWindow())
            continue;
        QString fault;
        QString text;
        if (auto *label = qobject_cast<const QLabel *>(widget)) {
            text = label->text();
            if (!text.isEmpty())
                fault = LabelFault(label);
        } else if (auto *button = qobject_cast<const QAbstractButton *>(widget)) {
            text = button->text();
            if (!text.isEmpty())
                fault = ButtonFault(button);
        } else if (auto *box = qobject_cast<const QGroupBox *>(widget)) {
            text = box->title();
            if (!text.isEmpty())
                fault = GroupBoxFault(box);
        }
        if (!fault.isEmpty())
            faults << Describe(widget) + u" \""_qs + text + u"\": "_qs + fault;
    }
    return faults;
}

QStringList WindowCheck::Overlaps() const
{
    QStringList faults;
    const auto parents = m_window->findChildren<QWidget *>();
    QList<QWidget *> all = parents;
    all.prepend(m_window);
    for (const QWidget *parent : all) {
        if (!parent->isVisibleTo(m_window) && parent != m_window)
            continue;
        QList<const QWidget *> controls;
        for (QObject *child : parent->children()) {
            auto *widget = qobject_cast<QWidget *>(child);
            if (widget && widget->isVisibleTo(m_window) && IsControl(widget)
                && !widget->geometry().isEmpty())
                controls << widget;
        }
        for (qsizetype i = 0; i < controls.size(); ++i) {
            for (qsizetype j = i + 1; j < controls.size(); ++j) {
                const QRect shared = controls[i]->geometry() & controls[j]->geometry();
                if (!shared.isEmpty())
                    faults << Describe(controls[i]) + u" and "_qs + Describe(controls[j])
                                  + u" share %1x%2 at %3,%4"_qs.arg(shared.width())
                                        .arg(shared.height())
                                        .arg(shared.x())
                                        .arg(shared.y());
            }
        }
    }
    return faults;
}

int WindowCheck::LetterTexts() const
{
    return int(std::count_if(m_texts.begin(), m_texts.end(), [](const Text &text) {
        return text.fixed && std::any_of(text.text.begin(), text.text.end(), [](QChar ch) {
                   return ch.isLetter();
               });
    }));
}

int WindowCheck::ForeignTexts() const
{
    return int(std::count_if(m_texts.begin(), m_texts.end(), [](const Text &text) {
        return text.fixed && std::any_of(text.text.begin(), text.text.end(), IsForeignLetter);
    }));
}

void WindowCheck::Expect(QWidget *window, const QString &program, int lcid, const QString &name)
{
    const QString picture = u"%1-%2-%3"_qs.arg(program).arg(lcid).arg(name);
    SCOPED_TRACE(picture.toStdString());
    // Lay out what the last texts changed (posted layout requests); nothing waited for.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // The picture first, so that a failing check can be looked at.
    const QString folder = QCoreApplication::applicationDirPath() + u"/screenshots/lang/"_qs;
    QDir().mkpath(folder);
    EXPECT_TRUE(window->grab().save(folder + picture + u".png"_qs));

    const WindowCheck check(window);
    QStringList english;
    for (const Text &text : check.Texts())
        if (text.fixed && !std::any_of(text.text.begin(), text.text.end(), IsForeignLetter))
            english << text.where + u": "_qs + text.text;
    EXPECT_GT(check.LetterTexts(), 0);
    EXPECT_GT(2 * check.ForeignTexts(), check.LetterTexts()) << "still in English:\n"
                                                             << english.join(u'\n').toStdString();
    const QStringList missing = check.MissingGlyphs();
    EXPECT_TRUE(missing.isEmpty()) << "letters without a glyph:\n"
                                   << missing.join(u'\n').toStdString();
    const QStringList cut = check.CutTexts();
    EXPECT_TRUE(cut.isEmpty()) << "cut texts:\n" << cut.join(u'\n').toStdString();
    const QStringList overlaps = check.Overlaps();
    EXPECT_TRUE(overlaps.isEmpty()) << "overlapping controls:\n"
                                    << overlaps.join(u'\n').toStdString();
}

LanguageScope::LanguageScope(const QString &programFolder, const QString &program, int lcid)
    : m_folder(programFolder)
    , m_program(program)
{
    // The dialog texts' translator goes into the running application: make it first.
    TestApplication();
    SetUserLanguage(lcid);
    m_loaded = LoadAppStrings(programFolder, program, lcid);
}

LanguageScope::~LanguageScope()
{
    SetUserLanguage(1033);
    LoadAppStrings(m_folder, m_program, 1033);
}
