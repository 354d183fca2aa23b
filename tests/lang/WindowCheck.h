#pragma once

#include <QFont>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

// The languages whose windows are looked at: one Cyrillic, one Japanese and one Chinese table,
// which between them need every kind of glyph and the longest texts.
inline constexpr int kCheckedLanguages[] = {1049, 1041, 2052};

// Reads a shown window the way a translator's reviewer would, for what a translation breaks:
// letters the fonts cannot draw, texts that did not come through the string tables, texts wider
// or taller than their control, controls over each other or standing out of their parent, a
// toolbar hiding buttons, and a table that did not load (the window still in English).
// Each fault names the control and its text.
//
// The window is walked once, on the first check: mark the controls whose content is data
// (Data) before that.
class WindowCheck
{
public:
    enum class Kind {
        Fixed,  // the program's own text
        Choice, // an item of a fixed list (combo box): as often the user's data as a text
        Typed,  // an item of an editable combo box: the user's data
    };

    // One text the window shows, with the font it is drawn in and where it stands.
    struct Text
    {
        QString where;
        QString text;  // as set, with mnemonics and markup
        QString shown; // as drawn
        QFont font;
        Kind kind = Kind::Fixed;
    };

    explicit WindowCheck(QWidget *window);

    // A control whose content is data (names, numbers, files, servers...), not a text: neither
    // its texts nor those of its children are read.
    WindowCheck &Data(const QString &objectName);
    WindowCheck &Data(QWidget *control);

    // The title, labels, buttons and their menus, check and radio boxes, group boxes, tabs,
    // the menu bar's menus, list headers, combo box items and dock titles of the window's
    // visible controls, outside the data.
    const std::vector<Text> &Texts() const;

    // Texts with a letter that no installed font has (laid out with font fallback).
    QStringList MissingGlyphs() const;
    // Texts that are not marked as pseudo texts (not from the tables).
    QStringList Unmarked() const;
    // Controls too small for their text.
    QStringList CutTexts() const;
    // Visible sibling controls over each other.
    QStringList Overlaps() const;
    // Controls standing out of their parent.
    QStringList OutOfParent() const;
    // Toolbars hiding buttons behind their extension button.
    QStringList ToolbarOverflow() const;
    // How many of the program's own texts hold a letter, and how many of those hold one that is
    // not Latin (the tables' own script: Cyrillic, kana, Han).
    int LetterTexts() const;
    int ForeignTexts() const;

    // Runs the language checks as test expectations and saves the window's picture as
    // screenshots/lang/<program>-<lcid>-<name>.png beside the test programs.
    static void Expect(QWidget *window, const QString &program, int lcid, const QString &name);

private:
    bool IsData(const QWidget *widget) const;
    const QList<QWidget *> &Shown() const;
    void Walk() const;
    void Add(const QWidget *widget,
             const QString &text,
             const QString &shown,
             const QFont &font,
             Kind kind = Kind::Fixed) const;
    void AddMenu(const QString &where, const QWidget *menu) const;

    QWidget *m_window;
    QSet<QString> m_dataNames;
    QSet<const QWidget *> m_data;
    mutable bool m_walked = false;
    mutable QList<QWidget *> m_shown;
    mutable std::vector<Text> m_texts;
};
