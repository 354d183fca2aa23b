// What a crash or an older version left in the fax store: received faxes stored whole without
// a row are listed once, and only those; killed sidecar saves leave no litter.
#include "client/store/FaxStoreRecovery.h"

#include "client/store/FaxList.h"
#include "client/store/FaxRecord.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utime.h>

namespace {

class FaxStoreRecoveryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString path = m_program.file(u"Fax.fdb"_qs);
        ASSERT_TRUE(QFile::copy(BuildBinFolder() + u"Templates/Fax.fdb"_qs, path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(m_list.Connect(path));
    }

    // A fax as the receive stores it: the fax file and its sidecar, which names the file.
    void Plant(const QString &box,
               const QString &name,
               const QString &receiver,
               int task,
               const QByteArray &body = "encrypted body",
               const QString &phone = QString())
    {
        CFaxRecord r;
        r.m_Receiver = receiver;
        r.m_TaskId = task;
        r.m_ServerId = 0x1A2B;
        r.m_Cid = u"5550100"_qs;
        r.m_Phone = phone;
        r.m_FileName = name;
        r.m_Id = 4242; // whatever the server's header held
        FAX_HEADER h;
        r.ToHeader(&h);
        const QString folder = m_program.path() + u"FaxFiles/"_qs + box + u"/Recv/"_qs;
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(m_program.write(u"FaxFiles/"_qs + box + u"/Recv/"_qs + name, body));
        ASSERT_TRUE(WriteFaxSidecar(folder + name + u".ffd"_qs, h));
    }

    // The rows of a receiver's inbox, as the next start lists them.
    std::vector<CFaxRecord> Rows(const QString &receiver)
    {
        FaxList list;
        list.GetRecvList(receiver);
        std::vector<CFaxRecord> rows;
        for (int i = 0; i < list.GetCount(); ++i)
            rows.push_back(*list.GetAt(i));
        return rows;
    }

    TempFolder m_program;
    FaxList m_list;
};

TEST_F(FaxStoreRecoveryTest, WholeFaxesWithoutARowAreListedOnceAndNothingElse)
{
    Plant(u"ann"_qs, u"20261201080000001.fax"_qs, u"ann"_qs, 71);       // an orphan
    Plant(u"Public"_qs, u"20261201080000002.fax"_qs, u"public"_qs, 72); // the shared box's
    // Not orphans: a fax whose row exists, a reservation that never got its body, a sidecar
    // of another receiver or of a fax the lists look for elsewhere, a cut sidecar, and a fax
    // a receive is writing right now.
    Plant(u"ann"_qs, u"20261201080000003.fax"_qs, u"ann"_qs, 73);
    auto *listed = new CFaxRecord;
    listed->m_Receiver = u"ann"_qs;
    listed->m_TaskId = 73;
    listed->m_FileName = u"20261201080000003.fax"_qs;
    ASSERT_TRUE(m_list.AddFax(listed));
    Plant(u"ann"_qs, u"20261201080000004.fax"_qs, u"ann"_qs, 74, QByteArray());
    Plant(u"ann"_qs, u"20261201080000005.fax"_qs, u"bob"_qs, 75);
    Plant(u"ann"_qs, u"20261201080000006.fax"_qs, u"ann"_qs, 76, "body", u"5550111"_qs);
    Plant(u"ann"_qs, u"20261201080000007.fax"_qs, u"ann"_qs, 77);
    const QString recv = m_program.path() + u"FaxFiles/ann/Recv/"_qs;
    ASSERT_TRUE(QFile::resize(recv + u"20261201080000007.fax.ffd"_qs, 1000));
    Plant(u"ann"_qs, u"20261201080000008.fax"_qs, u"ann"_qs, 78);
    const int held = ::open(QFile::encodeName(recv + u"20261201080000008.fax"_qs).constData(),
                            O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    EXPECT_EQ(CFaxStoreRecovery::IndexOrphans(m_program.path(), u"ann"_qs, u"ann"_qs, m_list), 1);
    EXPECT_EQ(CFaxStoreRecovery::IndexOrphans(m_program.path(), u"ann"_qs, u"public"_qs, m_list), 1);
    // A second start finds nothing more to list.
    EXPECT_EQ(CFaxStoreRecovery::IndexOrphans(m_program.path(), u"ann"_qs, u"ann"_qs, m_list), 0);
    ::close(held);

    std::vector<int> tasks;
    for (const CFaxRecord &r : Rows(u"ann"_qs)) {
        tasks.push_back(r.m_TaskId);
        if (r.m_TaskId == 71) {
            EXPECT_EQ(r.m_FileName, u"20261201080000001.fax"_qs);
            EXPECT_EQ(r.m_Status, int(FAX_STATUS_UNREAD));
            EXPECT_EQ(r.m_Cid, u"5550100"_qs);
            EXPECT_NE(r.m_Id, 4242);
            EXPECT_EQ(r.GetFilePath(m_program.path(), u"ann"_qs),
                      recv + u"20261201080000001.fax"_qs);
        }
    }
    std::sort(tasks.begin(), tasks.end());
    EXPECT_EQ(tasks, (std::vector<int>{71, 73}));
    const std::vector<CFaxRecord> shared = Rows(u"public"_qs);
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].m_TaskId, 72);
}

TEST_F(FaxStoreRecoveryTest, ALaterStartReadsOnlyWhatWasWrittenSinceTheLastLook)
{
    const QString recv = m_program.path() + u"FaxFiles/ann/Recv/"_qs;
    const auto age = [&](const QString &name, int seconds) {
        const time_t then = ::time(nullptr) - seconds;
        const utimbuf times{then, then};
        for (const QString &file : {name, name + u".ffd"_qs})
            ASSERT_EQ(::utime(QFile::encodeName(recv + file).constData(), &times), 0);
    };
    Plant(u"ann"_qs, u"20261201080000001.fax"_qs, u"ann"_qs, 81);
    EXPECT_EQ(CFaxStoreRecovery::IndexOrphans(m_program.path(), u"ann"_qs, u"ann"_qs, m_list), 1);
    // Left long before the last look (which would have listed it): not read again.
    Plant(u"ann"_qs, u"20261201080000002.fax"_qs, u"ann"_qs, 82);
    age(u"20261201080000002.fax"_qs, 3 * 3600);
    EXPECT_EQ(CFaxStoreRecovery::IndexOrphans(m_program.path(), u"ann"_qs, u"ann"_qs, m_list), 0);
    // Written since: read, and listed.
    Plant(u"ann"_qs, u"20261201080000003.fax"_qs, u"ann"_qs, 83);
    EXPECT_EQ(CFaxStoreRecovery::IndexOrphans(m_program.path(), u"ann"_qs, u"ann"_qs, m_list), 1);
    // Without the stamp every fax is read.
    ASSERT_TRUE(QFile::remove(recv + u".orphans-checked"_qs));
    EXPECT_EQ(CFaxStoreRecovery::IndexOrphans(m_program.path(), u"ann"_qs, u"ann"_qs, m_list), 1);
    EXPECT_EQ(Rows(u"ann"_qs).size(), 3u);
}

TEST_F(FaxStoreRecoveryTest, SidecarSavesCutOffLeaveNoLitter)
{
    const QString account = m_program.path() + u"FaxFiles/ann/"_qs;
    const auto plant = [&](const QString &path, int ageSeconds) {
        ASSERT_TRUE(m_program.write(path, "part"));
        const time_t then = ::time(nullptr) - ageSeconds;
        const utimbuf times{then, then};
        ASSERT_EQ(::utime(QFile::encodeName(m_program.file(path)).constData(), &times), 0);
    };
    plant(u"FaxFiles/ann/Recv/.20261201080000001.fax.ffd.1a2b3c4d.tmp"_qs, 3600);
    plant(u"FaxFiles/ann/Send/.draft.tif.ffd.9f.tmp"_qs, 3600);
    plant(u"FaxFiles/ann/Folders/Bills/.x.fax.ffd.0a.tmp"_qs, 3600);
    plant(u"FaxFiles/ann/Recv/.20261201080000002.fax.ffd.77.tmp"_qs, 0); // a save running now
    plant(u"FaxFiles/ann/Recv/20261201080000003.fax.ffd"_qs, 3600);
    // A running save holds its file locked until the rename.
    const int running
        = ::open(QFile::encodeName(
                     m_program.file(u"FaxFiles/ann/Recv/.20261201080000002.fax.ffd.77.tmp"_qs))
                     .constData(),
                 O_RDWR | O_CLOEXEC);
    ASSERT_GE(running, 0);
    ASSERT_EQ(::flock(running, LOCK_EX), 0);

    EXPECT_EQ(CFaxStoreRecovery::RemoveSidecarLeftovers(account), 3);
    EXPECT_EQ(QDir(account + u"Recv"_qs).entryList(QDir::Files | QDir::Hidden),
              (QStringList{u".20261201080000002.fax.ffd.77.tmp"_qs,
                           u"20261201080000003.fax.ffd"_qs}));
    EXPECT_TRUE(QDir(account + u"Send"_qs).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(CFaxStoreRecovery::RemoveSidecarLeftovers(m_program.path() + u"FaxFiles/bob/"_qs), 0);
    ::close(running);
}

} // namespace
