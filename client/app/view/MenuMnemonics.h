#pragma once

#include <QString>
#include <QStringList>

// The access keys of a menu's items, so that the letters work once Alt has opened the menu.
// A text that has one ("&" before a letter) keeps it. Otherwise the first free letter that
// starts a word, else any free letter, of a text a keyboard types (Latin, Cyrillic, Greek
// script); a text with letters of another script (Chinese, Japanese, Korean) takes the letter
// of its English text, written after it as "(&X)" as those languages' menus do. Letters are
// free within one menu, regardless of case; when a long menu has used up a text's letters, it
// shares its first one with another item (the menu cycles through the items of a letter).
class CMenuMnemonics
{
public:
    // english[i]: the English text of texts[i] (empty when unknown).
    static QStringList Assign(const QStringList &texts, const QStringList &english);
};
