#include "tests/platform/KernelChild.h"
#include "tests/platform/PrivateRuntimeFolder.h"

#include "platform/kernel/SharedBlock.h"
#include "platform/text/Utf16Field.h"
#include "signatures/KeyedBlock.h"

#include <algorithm>
#include <cstring>

// A process keeps every keyed block it touched until it ends, so each case uses keys of its own.
using KeyedBlockTest = PrivateRuntimeFolder;

TEST_F(KeyedBlockTest, ReadingAnUnknownKeyCreatesAnEmptyBlockThatOthersReach)
{
    EXPECT_EQ(KeyedBlock::BlockName(QStringLiteral("VESSIK_SAVE_PSW")),
              u"ORVANEGLOBALMEM_VESSIK_SAVE_PSW");
    EXPECT_EQ(KeyedBlock::Load(QStringLiteral("VESSIK_SAVE_PSW")), u"");
    EXPECT_EQ(Mode(QStringLiteral("ORVANEGLOBALMEM_VESSIK_SAVE_PSW.shm")), 0600);

    // Another opener writes; the holder's next read sees it.
    SharedBlock other;
    ASSERT_TRUE(other.Open(QStringLiteral("ORVANEGLOBALMEM_VESSIK_SAVE_PSW"), 520));
    EXPECT_FALSE(other.Created());
    WriteUtf16Field(other.Data(), other.Size(), u"0123456789abcdef0123456789abcdef");
    EXPECT_EQ(KeyedBlock::Load(QStringLiteral("VESSIK_SAVE_PSW")),
              u"0123456789abcdef0123456789abcdef");

    // And a write through the operations reaches another process.
    ASSERT_EQ(KeyedBlock::Save(QStringLiteral("VESSIK_SAVE_PSW"), QStringLiteral("key é中")), 1);
    KernelChild reader;
    ASSERT_TRUE(
        reader.Start({QStringLiteral("read"), QStringLiteral("ORVANEGLOBALMEM_VESSIK_SAVE_PSW")}));
    EXPECT_EQ(reader.ReadLine(), u"text:key é中");
}

TEST_F(KeyedBlockTest, ValuesUpTo259UnitsAreStoredWholeAndLongerOnesRefused)
{
    const QString longest(259, u'x');
    ASSERT_EQ(KeyedBlock::Save(QStringLiteral("LEN"), longest), 1);
    EXPECT_EQ(KeyedBlock::Load(QStringLiteral("LEN")), longest);
    EXPECT_EQ(KeyedBlock::Save(QStringLiteral("LEN"), QString(260, u'y')), 0);
    EXPECT_EQ(KeyedBlock::Load(QStringLiteral("LEN")), longest);

    // A shorter value leaves no trace of the longer one: bytes 4..519 are zero.
    ASSERT_EQ(KeyedBlock::Save(QStringLiteral("LEN"), QStringLiteral("ab")), 1);
    SharedBlock view;
    ASSERT_TRUE(view.Open(QStringLiteral("ORVANEGLOBALMEM_LEN"), 520));
    EXPECT_EQ(std::memcmp(view.Data(), "a\0b\0", 4), 0);
    EXPECT_TRUE(
        std::all_of(view.Data() + 4, view.Data() + 520, [](unsigned char b) { return b == 0; }));
}

TEST_F(KeyedBlockTest, AValueLastsOnlyWhileSomeProcessHoldsTheBlock)
{
    KernelChild writer;
    ASSERT_TRUE(writer.Start({QStringLiteral("block"),
                              QStringLiteral("ORVANEGLOBALMEM_GONE"),
                              QStringLiteral("remembered"),
                              QStringLiteral("exit")}));
    EXPECT_EQ(writer.Wait(), 0);
    EXPECT_EQ(KeyedBlock::Load(QStringLiteral("GONE")), u"");

    KernelChild crashed;
    ASSERT_TRUE(crashed.Start({QStringLiteral("block"),
                               QStringLiteral("ORVANEGLOBALMEM_CRASHED"),
                               QStringLiteral("remembered"),
                               QStringLiteral("hold")}));
    ASSERT_EQ(crashed.ReadLine(), u"created:");
    ASSERT_EQ(crashed.ReadLine(), u"written");
    crashed.Kill();
    EXPECT_EQ(KeyedBlock::Load(QStringLiteral("CRASHED")), u"");
}

TEST_F(KeyedBlockTest, ABlockThatCannotBeMadeReadsEmptyAndRefusesWrites)
{
    const QString key(300, u'k');
    EXPECT_EQ(KeyedBlock::Load(key), u"");
    EXPECT_EQ(KeyedBlock::Save(key, QStringLiteral("v")), 0);

    // A block of that name made smaller by another program is not written past its end.
    SharedBlock small;
    ASSERT_TRUE(small.Open(QStringLiteral("ORVANEGLOBALMEM_SMALL"), 16));
    EXPECT_EQ(KeyedBlock::Save(QStringLiteral("SMALL"), QStringLiteral("v")), 0);
}

TEST(KeyedBlockReadTest, ReadingStopsAtTheFirstZeroOrTheBlocksEnd)
{
    unsigned char block[600];
    std::memset(block, 'A', sizeof block);
    // No terminator anywhere: 260 units, not a byte past the 520.
    EXPECT_EQ(KeyedBlock::ReadString(block, sizeof block), QString(260, QChar(0x4141)));
    EXPECT_EQ(KeyedBlock::ReadString(block, 7), QString(3, QChar(0x4141)));
    block[4] = block[5] = 0;
    EXPECT_EQ(KeyedBlock::ReadString(block, sizeof block), QString(2, QChar(0x4141)));
    EXPECT_EQ(KeyedBlock::ReadString(block, 0), u"");
}
