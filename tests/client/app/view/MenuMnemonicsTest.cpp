// The access keys given to a menu's items: a word's first letter where it is free, a letter of
// the English text after a Chinese, Japanese or Korean one, none twice in a menu.
#include "client/app/view/MenuMnemonics.h"

#include <gtest/gtest.h>

TEST(MenuMnemonics, EachItemGetsAFreeLetterOfItsOwn)
{
    const struct
    {
        const char *what;
        QStringList texts, english, expected;
    } cases[] = {
        {"first letters",
         {u"New Fax"_qs, u"From File"_qs, u"From Scanner"_qs, u"Print Setup..."_qs},
         {},
         {u"&New Fax"_qs, u"&From File"_qs, u"From &Scanner"_qs, u"&Print Setup..."_qs}},
        // A word start taken, then any free letter; an own key stays and is taken.
        {"own keys and fallbacks",
         {u"Save"_qs, u"Save &As"_qs, u"Sat"_qs, u"Tom && Jerry"_qs},
         {},
         {u"&Save"_qs, u"Save &As"_qs, u"Sa&t"_qs, u"Tom && &Jerry"_qs}},
        // Letters used up: the first one, shared.
        {"no free letter", {u"ab"_qs, u"ba"_qs, u"a"_qs}, {}, {u"&ab"_qs, u"&ba"_qs, u"&a"_qs}},
        {"Russian",
         {u"Удалить"_qs, u"Ответить"_qs, u"Удалить все"_qs},
         {},
         {u"&Удалить"_qs, u"&Ответить"_qs, u"Удалить &все"_qs}},
        // Chinese: the English letter, after the text, even where a name is in Latin letters.
        {"Chinese",
         {u"删除"_qs, u"关于 Orvane"_qs, u"答复"_qs, u"没有英文"_qs},
         {u"Delete"_qs, u"About Orvane"_qs, u"Reply"_qs, QString()},
         {u"删除(&D)"_qs, u"关于 Orvane(&A)"_qs, u"答复(&R)"_qs, u"没有英文"_qs}},
        {"Chinese, letters used up",
         {u"删除"_qs, u"答复"_qs},
         {u"Do"_qs, u"Od"_qs},
         {u"删除(&D)"_qs, u"答复(&O)"_qs}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CMenuMnemonics::Assign(c.texts, c.english), c.expected) << c.what;
}
