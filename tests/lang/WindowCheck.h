#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

// The languages whose windows are looked at: one Cyrillic, one Japanese and one Chinese table,
// which between them need every kind of glyph and the longest texts.
inline constexpr int kCheckedLanguages[] = {1049, 1041, 2052};

// A shown window checked for what a translation breaks: letters the fonts cannot draw, texts
// wider or taller than their control, controls pushed over each other, and a table that did
// not load (the window still in English).
class WindowCheck
{
public:
    // One text the window shows, with the font it is drawn in and where it stands.
    struct Text
    {
        QString where;
        QString text;
        QFont font;
        // False for combo box items, which are as often the user's data (names, numbers).
        bool fixed = true;
    };

    // Collects the texts of `window` and its visible children: the title, labels, buttons,
    // check and radio boxes, group boxes, tabs, the menu bar's menus and their actions, list
    // headers and combo box items.
    explicit WindowCheck(QWidget *window);

    const std::vector<Text> &Texts() const { return m_texts; }

    // Texts with a letter that no installed font has (laid out with font fallback).
    QStringList MissingGlyphs() const;
    // Labels, buttons, check and radio boxes and group boxes too small for their text.
    QStringList CutTexts() const;
    // Visible sibling controls whose rectangles share pixels.
    QStringList Overlaps() const;
    // How many of the program's own texts (not combo box items) hold a letter, and how many of
    // those hold one that is not Latin (the tables' own script: Cyrillic, kana, Han).
    int LetterTexts() const;
    int ForeignTexts() const;

    // Runs every check as a test expectation and saves the window's picture as
    // screenshots/lang/<program>-<lcid>-<name>.png beside the test programs.
    static void Expect(QWidget *window, const QString &program, int lcid, const QString &name);

private:
    void Add(const QString &where, const QString &text, const QFont &font, bool fixed = true);
    void AddMenu(const QString &where, QWidget *menu);

    QWidget *m_window;
    std::vector<Text> m_texts;
};

// Loads a program's tables in one language for the life of the scope and sets the
// user-interface language the libraries (Contacts, Vessik) read theirs by; back to 1033 after.
class LanguageScope
{
public:
    LanguageScope(const QString &programFolder, const QString &program, int lcid);
    ~LanguageScope();

    bool Loaded() const { return m_loaded; }

private:
    QString m_folder;
    QString m_program;
    bool m_loaded;
};
