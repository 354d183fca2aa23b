// LAN discovery: the reply parser, the found-server list, the single-server search and the
// search thread, against in-test peers and the simulator on 127.0.0.1.
#include "DiscoveryPeer.h"
#include "client/session/DiscoveryReply.h"
#include "client/session/FindServerById.h"
#include "client/session/FindSvrThread.h"
#include "client/session/FoundServerModel.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/FaxSimProcess.h"

#include <gtest/gtest.h>

#include "platform/ui/StringTable.h"
#include "tests/support/TempFolder.h"
#include <cerrno>
#include <future>
#include <memory>

namespace {
// The texts the search shows come from the program's string table.
const bool g_stringsLoaded = LoadAppStrings(BuildBinFolder(), QStringLiteral("Dunmere"), 1033);
} // namespace

namespace {

QByteArray reply(const char *name, const char *id, const char *kind = "Orvane Server")
{
    return QByteArray(kind) + " (NAME: " + name + "  ID: " + id + ")";
}

DiscoverySettings loopbackSettings()
{
    DiscoverySettings s;
    s.targetAddress = u"127.0.0.1"_qs;
    s.bindAddress = u"127.0.0.1"_qs;
    s.probePort = FreeUdpPort();
    s.replyPort = FreeUdpPort();
    return s;
}

// Records the boxes asked for, from any thread.
class BoxRecorder
{
public:
    struct Box
    {
        HWND owner;
        QString text;
        UINT flags;
        QString caption;
    };
    BoxRecorder()
    {
        SetMessageBoxHandler(
            [this](HWND owner, const QString &text, const QString &caption, UINT flags) {
                std::lock_guard<std::mutex> guard(m_lock);
                m_boxes.push_back({owner, text, flags, caption});
                return IDOK;
            });
    }
    ~BoxRecorder() { SetMessageBoxHandler(nullptr); }
    std::vector<Box> boxes() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_boxes;
    }

private:
    mutable std::mutex m_lock;
    std::vector<Box> m_boxes;
};

// A search thread whose finds are collected as they arrive.
struct Search
{
    explicit Search(const DiscoverySettings &settings)
        : thread(settings)
    {
        thread.SetFoundHandler([this](const CFoundServerList::Row &row) {
            std::lock_guard<std::mutex> guard(lock);
            found.push_back(row);
        });
    }
    std::vector<CFoundServerList::Row> finds()
    {
        std::lock_guard<std::mutex> guard(lock);
        return found;
    }
    // Stop must end the thread promptly, whatever its receive limit.
    bool stopAndJoin()
    {
        thread.Stop();
        auto joined = std::async(std::launch::async, [this] { thread.Join(); });
        return joined.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    }

    CFindSvrThread thread;
    std::mutex lock;
    std::vector<CFoundServerList::Row> found;
};

} // namespace

TEST(DiscoveryReply, ProbeBytes)
{
    const QByteArray any = DiscoveryProbe();
    EXPECT_EQ(any, QByteArray("Orvane/Pelto where are you?(ID:ANY)"));
    EXPECT_EQ(any.size(), 35);
    EXPECT_EQ(DiscoveryProbe(u"00A1B2C3"_qs),
              QByteArray("Orvane/Pelto where are you?(ID:00A1B2C3)"));
    EXPECT_EQ(DiscoveryProbe(u"B\u00e4r"_qs),
              QByteArray("Orvane/Pelto where are you?(ID:B\xc3\xa4r)"));
}

TEST(DiscoveryReply, ParsesByMarkersAndLength)
{
    struct Case
    {
        QByteArray datagram;
        bool ok;
        QString kind, name, id;
    };
    const Case cases[] = {
        {reply("Box", "00A1B2C3"), true, u"Orvane Server"_qs, u"Box"_qs, u"00A1B2C3"_qs},
        {reply("", "00A1B2C3"), true, u"Orvane Server"_qs, u"Orvane"_qs, u"00A1B2C3"_qs},
        {reply("", "77", "Pelto Device"), true, u"Pelto Device"_qs, u"Pelto"_qs, u"77"_qs},
        // An unknown kind has no short name to stand in: the name stays empty.
        {reply("", "77", "Toaster"), true, u"Toaster"_qs, QString(), u"77"_qs},
        // The identifier ends at the first ")" after "ID: ", not at one in the name.
        {reply("Box (2)", "00A1"), true, u"Orvane Server"_qs, u"Box (2)"_qs, u"00A1"_qs},
        {reply("a)b", "12"), true, u"Orvane Server"_qs, u"a)b"_qs, u"12"_qs},
        // A terminating NUL and whatever follows it are not text.
        {reply("Box", "1") + QByteArray("\0junk)", 6), true, u"Orvane Server"_qs, u"Box"_qs, u"1"_qs},
        {QByteArray("Orvane Server (NAME: Box  ID: 1\0)", 34), false, {}, {}, {}},
        // Bytes above 127 arrive as they are (Latin-1).
        {reply("B\xe4r", "1"), true, u"Orvane Server"_qs, u"B\u00e4r"_qs, u"1"_qs},
        // Missing markers drop the reply.
        {"Orvane Server (Box  ID: 1)", false, {}, {}, {}},
        {"Orvane Server (NAME: Box ID: 1)", false, {}, {}, {}},
        {"Orvane Server (NAME: Box  ID:1)", false, {}, {}, {}},
        {"Orvane Server (NAME: Box  ID: 1", false, {}, {}, {}},
        {"Orvane Server (NAME: a)b  ID: 12", false, {}, {}, {}},
        {"  ID: 1) NAME: x", false, {}, {}, {}},
        {"", false, {}, {}, {}},
    };
    for (const Case &c : cases) {
        DiscoveryReply r;
        ASSERT_EQ(ParseDiscoveryReply(c.datagram.constData(), c.datagram.size(), &r), c.ok)
            << c.datagram.constData();
        if (!c.ok)
            continue;
        EXPECT_EQ(r.kind, c.kind) << c.datagram.constData();
        EXPECT_EQ(r.name, c.name) << c.datagram.constData();
        EXPECT_EQ(r.id, c.id) << c.datagram.constData();
    }
}

TEST(DiscoveryReply, FullSizeDatagramIsReadByItsLengthOnly)
{
    // 256 bytes without a terminator in a buffer of exactly that size: the sanitizer sees any
    // read past its end.
    QByteArray text = reply("", "00A1B2C3");
    text.insert(text.indexOf("  ID:"), QByteArray(kMaxDiscoveryReply - text.size(), 'n'));
    ASSERT_EQ(text.size(), kMaxDiscoveryReply);
    auto exact = std::make_unique<char[]>(size_t(kMaxDiscoveryReply));
    memcpy(exact.get(), text.constData(), size_t(text.size()));
    DiscoveryReply r;
    ASSERT_TRUE(ParseDiscoveryReply(exact.get(), kMaxDiscoveryReply, &r));
    EXPECT_EQ(r.name, QString(kMaxDiscoveryReply - reply("", "00A1B2C3").size(), u'n'));
    EXPECT_EQ(r.id, u"00A1B2C3"_qs);
    // One byte more is more than a reply can be.
    const QByteArray tooLong = text + "x";
    EXPECT_FALSE(ParseDiscoveryReply(tooLong.constData(), tooLong.size(), &r));
}

TEST(FoundServerList, RowsByIdentifierNewestFirst)
{
    CFoundServerModel model;
    QList<int> inserted; // the first row of each insertion
    QObject::connect(&model,
                     &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex &, int first, int) { inserted.append(first); });
    EXPECT_EQ(model.AddFoundServer(u"Box"_qs, u"10.0.0.5"_qs, u"A1"_qs, 100), 1);
    EXPECT_EQ(model.AddFoundServer(u"Pelto"_qs, u"10.0.0.6"_qs, u"B2"_qs, 110), 1);
    ASSERT_EQ(inserted.count(), 2);
    EXPECT_EQ(inserted, (QList<int>{0, 0})); // new rows go in at the top
    const CFoundServerList &list = model.List();
    EXPECT_EQ(list.At(0).id, u"B2"_qs);
    EXPECT_EQ(model.data(model.index(1, CFoundServerModel::COL_NAME)).toString(), u"Box"_qs);

    // The same answer again only refreshes the time.
    EXPECT_EQ(model.AddFoundServer(u"Box"_qs, u"10.0.0.5"_qs, u"A1"_qs, 200), 0);
    EXPECT_EQ(list.At(1), (CFoundServerList::Row{u"Box"_qs, u"10.0.0.5"_qs, u"A1"_qs, 200}));
    // The same identifier from another address moves the row's address, in place.
    EXPECT_EQ(model.AddFoundServer(u"Box"_qs, u"10.0.0.9"_qs, u"A1"_qs, 300), 1);
    EXPECT_EQ(list.At(1), (CFoundServerList::Row{u"Box"_qs, u"10.0.0.9"_qs, u"A1"_qs, 300}));
    EXPECT_EQ(model.data(model.index(1, CFoundServerModel::COL_ADDRESS)).toString(), u"10.0.0.9"_qs);

    // Anything empty is not a server.
    EXPECT_EQ(model.AddFoundServer(QString(), u"10.0.0.7"_qs, u"C3"_qs, 400), 0);
    EXPECT_EQ(model.AddFoundServer(u"X"_qs, QString(), u"C3"_qs, 400), 0);
    EXPECT_EQ(model.AddFoundServer(u"X"_qs, u"10.0.0.7"_qs, QString(), 400), 0);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(inserted.count(), 2);

    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), u"Device Name"_qs);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), u"IP Address"_qs);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), u"Server ID"_qs);
}

TEST(FindServerById, SkipsOtherServersAndTakesTheSender)
{
    DiscoverySettings s = loopbackSettings();
    DiscoveryPeer peer(s.probePort, s.replyPort, [](const QByteArray &) {
        return QList<QByteArray>{reply("Other", "FFFF0000"),
                                 "noise",
                                 reply("Box", "00A1B2C3x"),
                                 reply("Box", "00A1B2C3")};
    });
    ASSERT_TRUE(peer.isBound());
    EXPECT_EQ(FindServerById(u"00A1B2C3"_qs, s), u"127.0.0.1"_qs);
    EXPECT_EQ(peer.probes(), QList<QByteArray>{"Orvane/Pelto where are you?(ID:00A1B2C3)"});
}

TEST(FindServerById, GivesUpAfterItsLimitEvenWhileOthersAnswer)
{
    DiscoverySettings s = loopbackSettings();
    s.findLimitMs = 300;
    DiscoveryPeer peer(s.probePort, s.replyPort);
    ASSERT_TRUE(peer.isBound());
    // Another server answering over and over must not keep the search going.
    std::atomic<bool> done{false};
    std::thread chatter([&] {
        while (!done) {
            peer.sendReply(reply("Other", "FFFF0000"));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    auto result = std::async(std::launch::async, [&] { return FindServerById(u"00A1B2C3"_qs, s); });
    const bool finished = result.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    done = true;
    chatter.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(result.get(), QString());
    // Nobody at all: empty as well.
    DiscoverySettings quiet = loopbackSettings();
    quiet.findLimitMs = 100;
    EXPECT_EQ(FindServerById(u"00A1B2C3"_qs, quiet), QString());
}

TEST(FindSvrThread, ProbesAgainWhenTheLanStaysQuiet)
{
    DiscoverySettings s = loopbackSettings();
    s.receiveTimeoutMs = 50;
    DiscoveryPeer peer(s.probePort, s.replyPort);
    ASSERT_TRUE(peer.isBound());
    Search search(s);
    ASSERT_TRUE(search.thread.CreateThread());
    EXPECT_TRUE(WaitUntil([&] { return peer.probeCount() >= 3; }));
    EXPECT_TRUE(search.stopAndJoin());
    for (const QByteArray &p : peer.probes())
        EXPECT_EQ(p, DiscoveryProbe());
    EXPECT_TRUE(search.finds().empty());
}

TEST(FindSvrThread, ProbesAgainWhenAnswersBringNothingNew)
{
    DiscoverySettings s = loopbackSettings();
    s.receiveTimeoutMs = 60000; // never times out: only the idle rule can send a probe again
    s.idleReprobeMs = 100;
    DiscoveryPeer peer(s.probePort, s.replyPort);
    ASSERT_TRUE(peer.isBound());
    Search search(s);
    ASSERT_TRUE(search.thread.CreateThread());
    std::atomic<bool> done{false};
    std::thread chatter([&] {
        while (!done) {
            peer.sendReply(reply("Box", "A1"));
            peer.sendReply("garbage");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const bool probedAgain = WaitUntil([&] { return peer.probeCount() >= 3; });
    done = true;
    chatter.join();
    EXPECT_TRUE(probedAgain);
    // Stop wakes a receive that would otherwise wait a minute.
    EXPECT_TRUE(search.stopAndJoin());
    const auto finds = search.finds();
    ASSERT_FALSE(finds.empty());
    EXPECT_EQ(finds.front(),
              (CFoundServerList::Row{u"Box"_qs, u"127.0.0.1"_qs, u"A1"_qs, finds.front().tick}));
}

TEST(FindSvrThread, BindErrorsAreShownToTheOwner)
{
    const QString notice
        = u"NOTICE: If there is a firewall alert, please unblock this program to accept connection."_qs;
    struct Case
    {
        const char *what;
        int injected; // errno from the bind, 0 for a real bind
        QString bindAddress;
        bool portTaken;
        QString error;
    };
    const Case cases[] = {
        {"port in use",
         0,
         u"127.0.0.1"_qs,
         true,
         u"ERROR: The listenning port is in use. Only one instance of this program can be opened at a time."_qs},
        {"address not local", 0, u"192.0.2.1"_qs, false, u"ERROR: Open port failed."_qs},
        {"other error",
         ENOBUFS,
         u"127.0.0.1"_qs,
         false,
         u"ERROR: Can't start capturing broadcast packages from the server. Error Code: 10055"_qs},
    };
    bool first = true;
    for (const Case &c : cases) {
        DiscoverySettings s = loopbackSettings();
        s.bindAddress = c.bindAddress;
        if (c.injected)
            s.bindSocket = [&c](int, const sockaddr_in &) { return c.injected; };
        std::unique_ptr<DiscoveryPeer> holder;
        if (c.portTaken) {
            // Another search on this computer holds the reply port.
            holder = std::make_unique<DiscoveryPeer>(s.replyPort, 0);
            ASSERT_TRUE(holder->isBound());
        }
        DiscoveryPeer peer(s.probePort, s.replyPort);
        BoxRecorder boxes;
        Search search(s);
        search.thread.SetOwner(77);
        ASSERT_TRUE(search.thread.CreateThread());
        search.thread.Join(); // the thread ends by itself
        auto shown = boxes.boxes();
        // The firewall notice comes with the first search only, as a message, not an error.
        ASSERT_EQ(shown.size(), first ? 2u : 1u) << c.what;
        if (first) {
            EXPECT_EQ(shown[0].text, notice);
            EXPECT_EQ(shown[0].flags, MB_OK | MB_ICONINFORMATION);
            EXPECT_EQ(shown[0].caption, u"Orvane Message"_qs);
            shown.erase(shown.begin());
        }
        first = false;
        EXPECT_EQ(shown[0].owner, 77);
        EXPECT_EQ(shown[0].text, c.error) << c.what;
        EXPECT_EQ(shown[0].flags, MB_OK | MB_ICONERROR);
        EXPECT_EQ(peer.probeCount(), 0) << c.what;
    }
}

TEST(FindSvrThread, WithoutOwnerNoBoxes)
{
    DiscoverySettings s = loopbackSettings();
    DiscoveryPeer holder(s.replyPort, 0);
    BoxRecorder boxes;
    Search search(s);
    ASSERT_TRUE(search.thread.CreateThread());
    search.thread.Join();
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST(Discovery, FindsTheSimulatorOnLoopback)
{
    DiscoverySettings s = loopbackSettings();
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start({u"--server-id"_qs,
                           u"00A1B2C3"_qs,
                           u"--server-name"_qs,
                           u"Box"_qs,
                           u"--discovery"_qs,
                           QString::number(s.probePort) + u':' + QString::number(s.replyPort)}));
    Search search(s);
    ASSERT_TRUE(search.thread.CreateThread());
    EXPECT_TRUE(WaitUntil([&] { return !search.finds().empty(); }));
    EXPECT_TRUE(search.stopAndJoin());
    const auto finds = search.finds();
    ASSERT_FALSE(finds.empty());
    EXPECT_EQ(finds.front().name, u"Box"_qs);
    EXPECT_EQ(finds.front().address, u"127.0.0.1"_qs);
    EXPECT_EQ(finds.front().id, u"00A1B2C3"_qs);

    // The single search: the simulator answers its own identifier only.
    EXPECT_EQ(FindServerById(u"00A1B2C3"_qs, s), u"127.0.0.1"_qs);
    s.findLimitMs = 200;
    EXPECT_EQ(FindServerById(u"FFFF0000"_qs, s), QString());
}
