/*
 * Tests the upload of an update image by running CAdminUpdateThread against a simulated server in
 * a process of its own. An image is a length word of four bytes, the system part of that length
 * and then the software part, both in scrambled form. The helper upload() runs the thread to its
 * end and then collects the messages it posted to the test's thread. The cases compare these with
 * the progress values, the simulator's log and the files it stored.
 */
#include "client/session/AdminUpdateThread.h"

#include "platform/messages/Messages.h"
#include "tests/support/FaxSimProcess.h"
#include "tests/support/SimAccount.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// The fixed seed gives the same bytes in each run, so a failure can be repeated.
QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator rng(seed);
    for (char &c : bytes)
        c = char(rng.bounded(256));
    return bytes;
}

// The stored form of a part, written out by hand: each whole word byte-reversed and inverted.
QByteArray scramble(const QByteArray &plain)
{
    QByteArray out = plain;
    // Stops before an incomplete word: of 5 bytes, only the first four change. 01 02 03 04 becomes
    // fb fc fd fe, since the inverse of 04 is fb and comes first.
    for (int i = 0; i + 4 <= out.size(); i += 4) {
        for (int k = 0; k < 4; ++k)
            out[i + k] = char(~plain[i + 3 - k]);
    }
    return out;
}

QByteArray image(const QByteArray &os, const QByteArray &sw)
{
    const quint32 l = quint32(os.size());
    QByteArray head(4, '\0');
    // Low byte first: a length of 2501, which is 0x09c5, is stored as c5 09 00 00.
    for (int i = 0; i < 4; ++i)
        head[i] = char(l >> (8 * i));
    // The parts are scrambled one by one, so the words are counted afresh from the start of the
    // software part. Scrambling them joined would give other bytes whenever the first length is
    // not a multiple of four.
    return head + scramble(os) + scramble(sw);
}

struct Outcome
{
    std::vector<std::pair<UINT, WPARAM>> messages; // up to the thread's end
    std::vector<int> progress;
};

class AdminUpdateThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MSG msg;
        // The queue belongs to the thread that runs all the cases, so messages left by an earlier
        // one are thrown away first.
        while (PeekMessage(msg)) {
        }
    }

    QStringList simOptions(const QStringList &script = {})
    {
        QStringList options{u"--verify"_qs,
                            u"v1"_qs,
                            u"--account"_qs,
                            u"admin:"_qs + kStored,
                            u"--upload-dir"_qs,
                            m_home.path() + u"up"_qs};
        // The section line is added here, so callers pass only the bare steps. Without steps the
        // simulator gets no script option.
        if (!script.isEmpty()) {
            m_home.write(u"script.txt"_qs,
                         (u"[ORVANE_ADMIN]\n"_qs + script.join(u'\n') + u'\n').toUtf8());
            options << u"--script"_qs << m_home.file(u"script.txt"_qs);
        }
        return options;
    }

    Outcome upload(const FaxSimProcess &sim, const QString &imagePath)
    {
        Outcome out;
        std::mutex lock;
        {
            // The inner block destroys the thread object before the queue is read, so whatever it
            // posts up to then is collected.
            CAdminUpdateThread t;
            t.m_timings.connectMs = 2000;
            // The object lives on the stack and is still used by Join, so it must not delete
            // itself when the thread ends.
            t.m_bAutoDelete = FALSE;
            t.m_strServerAddr = sim.address();
            t.m_strUserName = u"admin"_qs;
            t.m_strPassword = kStored;
            // Messages go to the calling thread, the one whose queue is read below.
            t.m_dwOwnerThread = GetCurrentThreadId();
            t.m_strImagePath = imagePath;
            t.m_pProgress = [&](int pos) {
                // The callback may run on the upload thread, so the list is guarded.
                std::lock_guard<std::mutex> guard(lock);
                out.progress.push_back(pos);
            };
            EXPECT_TRUE(t.Start());
            // The limit of ten seconds turns a hang into a failed check.
            EXPECT_EQ(t.Join(10000), WAIT_OBJECT_0);
        }
        MSG msg;
        while (PeekMessage(msg))
            out.messages.emplace_back(msg.message, msg.wParam);
        return out;
    }

    // Lists the size of each block in the log, in order: "1200*3 576" gives 1200, 1200, 1200, 576.
    static QStringList rawBlocks(const QString &log)
    {
        QStringList sizes;
        // One line per paced transfer, the block sizes as runs ("1200*3 576"), or, from a
        // scripted server, one line per block ("raw 1200 bytes").
        const QRegularExpression re(
            u"ORVANE_ADMIN << (?:paced \\d+ bytes: ([0-9* ]*)|raw (\\d+) bytes)"_qs);
        for (auto it = re.globalMatch(log); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // Only one of the two forms matches at a time, so an empty first capture means that
            // the size is in the second.
            const QString runs = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
            for (const QString &run : runs.split(u' ', Qt::SkipEmptyParts)) {
                const QStringList parts = run.split(u'*');
                // A run without a star stands for one block.
                for (int i = 0; i < (parts.size() > 1 ? parts[1].toInt() : 1); ++i)
                    sizes << parts[0];
            }
        }
        return sizes;
    }

    TempFolder m_home;
};

using Messages = std::vector<std::pair<UINT, WPARAM>>;

} // namespace

TEST(AdminImageWords, EachWholeWordIsReversedAndInverted)
{
    struct Case
    {
        QByteArray in;
        QByteArray out;
    };
    // Tails of one, two and three bytes must stay as they are, and an empty block is allowed. In
    // the third case a0b0c0ff is reversed to ffc0b0a0 and then inverted to 003f4f5f.
    const Case cases[] = {
        {QByteArray::fromHex("01020304"), QByteArray::fromHex("fbfcfdfe")},
        {QByteArray::fromHex("0102030405"), QByteArray::fromHex("fbfcfdfe05")},
        {QByteArray::fromHex("01020304a0b0c0ff0d0e"), QByteArray::fromHex("fbfcfdfe003f4f5f0d0e")},
        {QByteArray::fromHex("ff0102"), QByteArray::fromHex("ff0102")},
        {QByteArray(), QByteArray()},
    };
    for (const Case &c : cases) {
        QByteArray block = c.in;
        CAdminUpdateThread::TransformImageWords(reinterpret_cast<unsigned char *>(block.data()),
                                                DWORD(block.size()));
        EXPECT_EQ(block.toHex(), c.out.toHex());
    }
}

TEST_F(AdminUpdateThreadTest, BothPartsArriveUnscrambled)
{
    // The software part starts at offset 4 + 2501, off the word grid of the file, and ends in a
    // tail of 3 bytes.
    struct Case
    {
        int osSize;
        int swSize;
        QStringList blocks;
        bool announcesOs;
    };
    // Each part is cut into blocks of 1200 on its own: 2501 gives 1200, 1200 and 101, and the
    // short block is not filled up from the next part. An empty system part is not announced at
    // all, while an empty software part is announced with length 0 and sends no block.
    const Case cases[] = {
        {2501, 1203, {u"1200"_qs, u"1200"_qs, u"101"_qs, u"1200"_qs, u"3"_qs}, true},
        {0, 2500, {u"1200"_qs, u"1200"_qs, u"100"_qs}, false},
        {7, 0, {u"7"_qs}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.osSize);
        const QByteArray os = randomBytes(c.osSize, 1);
        const QByteArray sw = randomBytes(c.swSize, 2);
        const QByteArray img = image(os, sw);
        ASSERT_TRUE(m_home.write(u"SvrUpdate.img"_qs, img));
        FaxSimProcess sim;
        ASSERT_TRUE(sim.start(simOptions()));
        const Outcome out = upload(sim, m_home.file(u"SvrUpdate.img"_qs));

        ASSERT_FALSE(out.messages.empty());
        // Code 0 is success. Only the first message is checked, since others may follow it.
        EXPECT_EQ(out.messages.front(), std::make_pair(WM_UPGRADE_DONE, WPARAM(0)));
        // Comparing with the flag also checks that the announcement is absent when the system part
        // is empty.
        EXPECT_EQ(sim.log().contains(u"<ACTION>UPDATE_OS</ACTION><FILELEN>%1</FILELEN>"
                                     "<BUFSIZE>1200</BUFSIZE>"_qs.arg(c.osSize)),
                  c.announcesOs);
        EXPECT_TRUE(sim.log().contains(
            u"<ACTION>UPDATE_SW</ACTION><FILELEN>%1</FILELEN><BUFSIZE>1200</BUFSIZE>"_qs.arg(
                c.swSize)));
        EXPECT_EQ(rawBlocks(sim.log()), c.blocks);
        if (c.announcesOs) {
            // The stored bytes equal the plain ones, so the scrambling was undone before they were
            // stored.
            EXPECT_EQ(m_home.read(u"up/update_os.bin"_qs), os);
        }
        EXPECT_EQ(m_home.read(u"up/update_sw.bin"_qs), sw);
        EXPECT_EQ(m_home.read(u"up/SvrUpdate.img"_qs), img);
        // The bar climbs to 100 over both parts.
        ASSERT_FALSE(out.progress.empty());
        EXPECT_TRUE(std::is_sorted(out.progress.begin(), out.progress.end()));
        EXPECT_EQ(out.progress.back(), 100);
        // Files left from this round could otherwise satisfy the checks of the next one.
        QDir(m_home.path() + u"up"_qs).removeRecursively();
    }
}

TEST_F(AdminUpdateThreadTest, FailuresEndWithAVerdictNotAHang)
{
    const QByteArray good = image(randomBytes(100, 3), randomBytes(50, 4));
    QByteArray longWord = good;
    // Changing the low byte is enough: the length 100 fits in it and the other three bytes are 0.
    longWord[0] = char(0x97); // L = 151 > 150 bytes that follow
    struct Case
    {
        const char *what;
        QByteArray img; // null: no image file
        QStringList script;
        Messages expected;
    };
    const Messages done1 = {{WM_UPGRADE_DONE, 1}, {WM_LOGIN_THREAD_LOST, 0}};
    // An image that cannot be opened gives only the loss message. One that opens but is unusable,
    // or that the server refuses, gives verdict 1 and then the loss. Four zero bytes announce an
    // empty system part with nothing after it, which also counts as unusable.
    const Case cases[] = {
        {"missing image", QByteArray(), {}, {{WM_LOGIN_THREAD_LOST, 0}}},
        {"length word only", QByteArray(4, '\0'), {}, done1},
        {"short length word", QByteArray(3, '\0'), {}, done1},
        {"length word beyond the file", longWord, {}, done1},
        {"server refuses",
         good,
         {u"expect UPDATE_OS"_qs, u"send <ERROR>flash busy</ERROR>"_qs},
         done1},
        {"server refuses the software part",
         good,
         {u"expect UPDATE_OS"_qs,
          u"send R"_qs,
          u"recvraw 100"_qs,
          u"send <FEEDBACK>RECV_OK</FEEDBACK>"_qs,
          u"expect UPDATE_SW"_qs,
          u"send <ERROR>bad</ERROR>"_qs},
         done1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = m_home.file(u"img-%1"_qs.arg(c.what));
        // A null array writes no file, so the path leads nowhere. An empty array would create an
        // empty file, which is another case.
        if (!c.img.isNull()) {
            ASSERT_TRUE(m_home.write(u"img-%1"_qs.arg(c.what), c.img));
        }
        FaxSimProcess sim;
        ASSERT_TRUE(sim.start(simOptions(c.script)));
        const Outcome out = upload(sim, path);
        Messages seen = out.messages;
        // A loss reported twice (both sides closing) counts once here.
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        EXPECT_EQ(seen, c.expected);
        // The cases without a script all have a bad image, and for these no update may be
        // announced to the server.
        if (c.script.isEmpty()) {
            EXPECT_FALSE(sim.log().contains(u"UPDATE_"_qs));
        }
    }
}

TEST_F(AdminUpdateThreadTest, EarlyAcceptanceOfTheSystemPartSendsTheSoftwarePartFromItsStart)
{
    // The server accepts the system part after its first block: the software part must still
    // start at its own first byte, not where the system part was left.
    const QByteArray os = randomBytes(2500, 5);
    const QByteArray sw = randomBytes(8, 6);
    ASSERT_TRUE(m_home.write(u"SvrUpdate.img"_qs, image(os, sw)));
    FaxSimProcess sim;
    // The script takes only the first of the blocks 1200, 1200 and 100 before it accepts the part.
    ASSERT_TRUE(sim.start(simOptions({u"expect UPDATE_OS"_qs,
                                      u"send R"_qs,
                                      u"recvraw 1200"_qs,
                                      u"send <FEEDBACK>RECV_OK</FEEDBACK>"_qs,
                                      u"expect <FILELEN>8</FILELEN>"_qs,
                                      u"send R"_qs,
                                      u"recvraw 8"_qs,
                                      u"send <FEEDBACK>RECV_OK</FEEDBACK>"_qs})));
    const Outcome out = upload(sim, m_home.file(u"SvrUpdate.img"_qs));
    ASSERT_FALSE(out.messages.empty());
    EXPECT_EQ(out.messages.front(), std::make_pair(WM_UPGRADE_DONE, WPARAM(0)));
    // The log shows received bytes in hex. Had the upload gone on from where the system part
    // stopped, these eight bytes would be others.
    EXPECT_TRUE(sim.log().contains(u"hex "_qs + QLatin1String(sw.toHex())));
    // The remaining 1300 bytes of the system part are never sent.
    EXPECT_EQ(rawBlocks(sim.log()), (QStringList{u"1200"_qs, u"8"_qs}));
    EXPECT_FALSE(sim.log().contains(u"!!"_qs));
    ASSERT_FALSE(out.progress.empty());
    // The bar still ends at 100, although part of the image was skipped.
    EXPECT_EQ(out.progress.back(), 100);
}
