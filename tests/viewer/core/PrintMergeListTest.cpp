#include "viewer/core/PrintMergeList.h"

#include "platform/kernel/SharedBlock.h"
#include "platform/text/Utf16Field.h"
#include "tests/platform/PrivateRuntimeFolder.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace {

class PrintMergeListTest : public PrivateRuntimeFolder
{
protected:
    // What the block holds now, read by a process that keeps no hold on it.
    QString Stored()
    {
        SharedBlock block;
        if (!block.Open(CPrintMergeList::BlockName(), 2200, SharedBlock::OpenExisting))
            return u"<absent>"_qs;
        return CPrintMergeList::ReadText(block.Data(), block.Size());
    }

    std::set<HWND> m_alive;
    CPrintMergeList m_list{[this](HWND h) { return m_alive.count(h) != 0; }};
};

TEST(PrintMergeListText, EntriesInFrontWithoutDuplicatesAndWithinTheBlock)
{
    EXPECT_EQ(CPrintMergeList::WithWindowInFront(u""_qs, 70001), u"70001|"_qs);
    EXPECT_EQ(CPrintMergeList::WithWindowInFront(u"5|70001|6|70001|"_qs, 70001), u"70001|5|6|"_qs);
    // Only whole entries count: 1| is not inside 11| or 111|.
    EXPECT_EQ(CPrintMergeList::WithoutWindow(u"11|1|111|1|"_qs, 1), u"11|111|"_qs);
    // A tail without its "|" is dropped on the rewrite.
    EXPECT_EQ(CPrintMergeList::WithoutWindow(u"7|8|12"_qs, 8), u"7|"_qs);

    // 100 registrations of 6 units fill the list to 1099 units at most: the oldest go.
    QString text;
    for (HWND h = 100000; h < 100200; ++h)
        text = CPrintMergeList::WithWindowInFront(text, h);
    EXPECT_LE(text.size(), CPrintMergeList::MaxTextUnits);
    EXPECT_TRUE(text.startsWith(u"100199|100198|"_qs));
    EXPECT_TRUE(text.endsWith(u'|'));
    EXPECT_EQ(CPrintMergeList::Entries(text).size(), size_t(1099 / 7));
}

TEST(PrintMergeListText, EntriesStopAtAnEmptyOrUnterminatedOne)
{
    EXPECT_EQ(CPrintMergeList::Entries(u"4|5|"_qs), (std::vector<HWND>{4, 5}));
    EXPECT_EQ(CPrintMergeList::Entries(u"4||5|"_qs), (std::vector<HWND>{4}));
    EXPECT_EQ(CPrintMergeList::Entries(u"|4|"_qs), (std::vector<HWND>{}));
    EXPECT_EQ(CPrintMergeList::Entries(u"4|55"_qs), (std::vector<HWND>{4}));
    EXPECT_EQ(CPrintMergeList::Entries(u"x|5|"_qs), (std::vector<HWND>{0, 5}));
}

TEST_F(PrintMergeListTest, RegisterUnregisterAndFind)
{
    EXPECT_EQ(m_list.Find(), 0); // no list yet
    EXPECT_EQ(Stored(), u"<absent>"_qs);

    ASSERT_TRUE(m_list.Register(70001));
    ASSERT_TRUE(m_list.Register(70002));
    ASSERT_TRUE(m_list.Register(70001));
    EXPECT_EQ(Stored(), u"70001|70002|"_qs);

    m_alive = {70001, 70002};
    EXPECT_EQ(m_list.Find(), 70001);
    EXPECT_EQ(Stored(), u"70001|70002|"_qs);

    // The newest draft died: its entry goes and the next live one is found.
    m_alive = {70002};
    EXPECT_EQ(m_list.Find(), 70002);
    EXPECT_EQ(Stored(), u"70002|"_qs);

    ASSERT_TRUE(m_list.Unregister(70002));
    EXPECT_EQ(Stored(), u""_qs);
    EXPECT_EQ(m_list.Find(), 0);

    // The registering viewer holds the list; once it lets go nobody does, and it is gone.
    m_list.Close();
    EXPECT_FALSE(SharedBlock::Exists(CPrintMergeList::BlockName()));
}

TEST_F(PrintMergeListTest, FindPrunesOnlyUpToTheFirstLiveOneAndReadsNoFurtherThanUnit1099)
{
    ASSERT_TRUE(m_list.Register(1));
    SharedBlock block;
    ASSERT_TRUE(block.Open(CPrintMergeList::BlockName(), 2200));
    // Another process left a full block without any zero: unit 1099 counts as zero.
    for (size_t i = 0; i < 2200; i += 2)
        WriteLE16(block.Data() + i, u'9');
    const QString head = u"31|32|33||34|"_qs;
    for (qsizetype i = 0; i < head.size(); ++i)
        WriteLE16(block.Data() + 2 * i, head[i].unicode());
    EXPECT_EQ(m_list.Find(), 0); // the walk ends at the empty entry
    EXPECT_EQ(Stored(), u"|34|"_qs + QString(1099 - 13, u'9'));

    m_alive = {34, 41};
    WriteUtf16Field(block.Data(), 2200, u"40|41|42|"_qs);
    EXPECT_EQ(m_list.Find(), 41);
    EXPECT_EQ(Stored(), u"41|42|"_qs);
}

TEST_F(PrintMergeListTest, ViewersOpeningTogetherLoseNoEntry)
{
    // Each viewer has a list object of its own; every change is read, edited and written
    // under the list's lock.
    constexpr int kPerViewer = 40;
    auto registerMany = [](HWND first) {
        CPrintMergeList list([](HWND) { return true; });
        for (HWND h = first; h < first + kPerViewer; ++h)
            EXPECT_TRUE(list.Register(h));
    };
    // Holds the list while the two viewers come and go.
    CPrintMergeList holder;
    ASSERT_TRUE(holder.Register(99));
    std::thread a([&] { registerMany(1000); });
    std::thread b([&] { registerMany(2000); });
    a.join();
    b.join();
    const std::vector<HWND> entries = CPrintMergeList::Entries(Stored());
    EXPECT_EQ(entries.size(), size_t(2 * kPerViewer + 1));
}

} // namespace
