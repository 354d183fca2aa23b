/*
 * Runs whole print jobs through CRenderer: CreateDocument gives a handle, AddPage and
 * AddPageFromBuf put pages under it, and CloseDocument writes the TIFF and ends the handle. The
 * fixture supplies the user name, the folders and the program start as lambdas, so output stays in
 * a temporary folder and a start is only noted in m_started. Events and the shared path block are
 * named after the user, so the tests reach the renderer's own through EventName and BlockName with
 * "ann".
 */
#include "printing/renderer/Renderer.h"
#include "printing/renderer/GlobalMemString.h"

#include "platform/kernel/NamedEvent.h"
#include "platform/kernel/SharedBlock.h"

#include "tests/platform/PrivateRuntimeFolder.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

class RendererTest : public PrivateRuntimeFolder
{
protected:
    void SetUp() override
    {
        PrivateRuntimeFolder::SetUp();
        ASSERT_TRUE(m_home.isValid());
        m_services.UserName = [] { return QStringLiteral("ann"); };
        m_services.DataFolder = [this](const QString &) {
            return m_home.path() + QStringLiteral("data");
        };
        m_services.AppPath = [this](QString *folder) {
            *folder = m_home.path() + QStringLiteral("client/");
            // The lambda reads m_installed when it is called, so a test can change the answer
            // after the renderer has been made.
            return m_installed;
        };
        m_services.StartConverter = [this](const QString &program, const QString &path) {
            m_started << program + u' ' + path;
            return true;
        };
        // A page picture to print.
        QImage image(1728, 2200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter(&image).fillRect(100, 100, 800, 300, Qt::black);
        CxImage page;
        page.CreateFromHANDLE(image);
        ASSERT_TRUE(page.Save(m_home.file("page.png"), CXIMAGE_FORMAT_PNG));
    }

    QString DefaultOutput() const
    {
        return m_home.path() + QStringLiteral("data/orv_cvrt_output.tif");
    }

    TempFolder m_home;
    CRenderer::Services m_services;
    bool m_installed = true;
    QStringList m_started;
};

} // namespace

TEST_F(RendererTest, EventsAreSetInOrder)
{
    CRenderer renderer(m_services);
    // The events must exist before the job begins, because the renderer sets an event only if
    // somebody has made it. Wait(0) asks without blocking, so WAIT_TIMEOUT means that it is not
    // set.
    NamedEvent create, addpage, end, close;
    ASSERT_TRUE(create.Create(CRenderer::EventName("CREATE", QStringLiteral("ann"))));
    ASSERT_TRUE(addpage.Create(CRenderer::EventName("ADDPAGE", QStringLiteral("ann"))));
    ASSERT_TRUE(end.Create(CRenderer::EventName("END", QStringLiteral("ann"))));
    ASSERT_TRUE(close.Create(CRenderer::EventName("CLOSE", QStringLiteral("ann"))));

    const intptr_t doc = renderer.CreateDocument(7);
    ASSERT_NE(doc, 0);
    EXPECT_EQ(create.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(addpage.Wait(0), WAIT_TIMEOUT);

    // From a file: only on success. From memory: always.
    EXPECT_EQ(renderer.AddPage(doc, m_home.file("missing.png")), 0);
    EXPECT_EQ(addpage.Wait(0), WAIT_TIMEOUT);
    EXPECT_EQ(renderer.AddPage(doc, m_home.file("page.png")), 1);
    EXPECT_EQ(addpage.Wait(0), WAIT_OBJECT_0);
    const unsigned char junk[] = "junk";
    EXPECT_EQ(renderer.AddPageFromBuf(doc, junk, sizeof junk), 0);
    EXPECT_EQ(addpage.Wait(0), WAIT_OBJECT_0);
    const QByteArray png = m_home.read("page.png");
    EXPECT_EQ(renderer.AddPageFromBuf(doc,
                                      reinterpret_cast<const unsigned char *>(png.constData()),
                                      png.size()),
              1);
    EXPECT_EQ(end.Wait(0), WAIT_TIMEOUT);

    EXPECT_EQ(renderer.CloseDocument(doc, m_home.file("given/fax.tif")), 1);
    EXPECT_EQ(end.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(close.Wait(0), WAIT_OBJECT_0);
    CxImage written;
    ASSERT_TRUE(written.Load(m_home.file("given/fax.tif"), CXIMAGE_FORMAT_TIF));
    // Four pages were offered; the missing file and the junk buffer added none.
    EXPECT_EQ(written.GetNumFrames(), 2);
    // Not the default output: the viewer is not started.
    EXPECT_TRUE(m_started.isEmpty());
}

TEST_F(RendererTest, CreateEventIsOnlySetWhenSomeoneWaits)
{
    CRenderer renderer(m_services);
    const intptr_t doc = renderer.CreateDocument(1);
    // No test code has made the event here, so its block would exist only if CreateDocument had
    // made it and kept it.
    EXPECT_FALSE(
        SharedBlock::Exists(CRenderer::EventName("CREATE", QStringLiteral("ann")), "event"));
    renderer.CloseDocument(doc, QString());
}

TEST_F(RendererTest, OutputPathComesFromTheArgumentTheBlockOrTheDefault)
{
    struct
    {
        const char *what;
        QString argument;
        QString block; // written by a watcher while the document is open; null: left alone
        QString expected;
        bool converter;
    } cases[] = {
        {"default", QString(), QString(), DefaultOutput(), true},
        {"argument", m_home.file("arg.tif"), m_home.file("block.tif"), m_home.file("arg.tif"), false},
        {"block", QString(), m_home.file("block.tif"), m_home.file("block.tif"), false},
        {"block without separator", QString(), QStringLiteral("/fax.tif"), DefaultOutput(), true},
        {"empty block", QString(), QStringLiteral(""), DefaultOutput(), true},
        // Relative to nothing the job knows: the fax is made all the same.
        {"relative block", QString(), QStringLiteral("faxes/out.tif"), DefaultOutput(), true},
    };
    for (const auto &c : cases) {
        // Several cases end at the default path, so a file left by an earlier case would hide a
        // failed save.
        QFile::remove(c.expected);
        m_started.clear();
        CRenderer renderer(m_services);
        const intptr_t doc = renderer.CreateDocument(1);
        QString initial;
        ASSERT_TRUE(GlobalMemString::Load(CRenderer::BlockName(QStringLiteral("ann")), &initial));
        EXPECT_EQ(initial, DefaultOutput());
        // CreateDocument has put the default path into the block, and the watcher now overwrites
        // it. The pointer lives to the end of the loop body, so the block is still held when
        // CloseDocument looks for the path.
        std::unique_ptr<SharedBlock> watcher;
        if (!c.block.isNull())
            watcher = GlobalMemString::Create(CRenderer::BlockName(QStringLiteral("ann")), c.block);
        ASSERT_EQ(renderer.AddPage(doc, m_home.file("page.png")), 1);
        EXPECT_EQ(renderer.CloseDocument(doc, c.argument), 1) << c.what;
        EXPECT_TRUE(QFile::exists(c.expected)) << c.what;
        // The program is started for the default path only, with that path as its parameter. A
        // path taken from the argument or the block starts nothing.
        EXPECT_EQ(m_started,
                  c.converter
                      ? QStringList{m_home.path() + QStringLiteral("client/Lintrel ") + c.expected}
                      : QStringList())
            << c.what;
    }
}

TEST_F(RendererTest, FailuresAreReported)
{
    CRenderer renderer(m_services);
    // Handles that CreateDocument never gave out are answered with 0, the same as a failed save.
    EXPECT_EQ(renderer.CloseDocument(0, QString()), 0);
    EXPECT_EQ(renderer.CloseDocument(-1, QString()), 0);
    EXPECT_EQ(renderer.AddPage(12345, m_home.file("page.png")), 0);

    // No pages: nothing written, CLOSE still set, no viewer, and the handle is gone after.
    NamedEvent close;
    ASSERT_TRUE(close.Create(CRenderer::EventName("CLOSE", QStringLiteral("ann"))));
    const intptr_t doc = renderer.CreateDocument(1);
    EXPECT_EQ(renderer.CloseDocument(doc, QString()), 0);
    EXPECT_EQ(close.Wait(0), WAIT_OBJECT_0);
    EXPECT_FALSE(QFile::exists(DefaultOutput()));
    EXPECT_TRUE(m_started.isEmpty());
    EXPECT_EQ(renderer.CloseDocument(doc, QString()), 0);
    EXPECT_EQ(renderer.AddPage(doc, m_home.file("page.png")), 0);

    // Written, but the client is not installed: the save still counts.
    m_installed = false;
    const intptr_t next = renderer.CreateDocument(2);
    ASSERT_EQ(renderer.AddPage(next, m_home.file("page.png")), 1);
    EXPECT_EQ(renderer.CloseDocument(next, QString()), 1);
    EXPECT_TRUE(m_started.isEmpty());
}

TEST_F(RendererTest, StringBlockBounds)
{
    // The text needs room for its terminator: 4094 characters take 4095 units and fit, one
    // character more gives null.
    EXPECT_EQ(GlobalMemString::Create(QStringLiteral("S1"), QString(4095, u'a')), nullptr);
    auto block = GlobalMemString::Create(QStringLiteral("S1"), QString(4094, u'a'));
    ASSERT_NE(block, nullptr);

    char16_t small[10];
    // size goes in as the room in the buffer and comes back as the room needed, counted in
    // char16_t units with the terminator: 4094 + 1 = 4095. A failed first call therefore tells how
    // large the next buffer must be.
    unsigned size = 10;
    EXPECT_FALSE(GlobalMemString::Load(QStringLiteral("S1"), small, &size));
    EXPECT_EQ(size, 4095u);
    std::vector<char16_t> big(size);
    EXPECT_TRUE(GlobalMemString::Load(QStringLiteral("S1"), big.data(), &size));
    EXPECT_EQ(big[4093], u'a');
    EXPECT_EQ(big[4094], 0);

    // A block filled to its end without a terminator is refused, never read past.
    std::memset(block->Data(), 'a', block->Size());
    QString text;
    // Filled with 'a' bytes, the block holds no zero unit, so only its size can stop the search
    // for the end.
    EXPECT_FALSE(GlobalMemString::Load(QStringLiteral("S1"), &text));
    size = 10;
    EXPECT_FALSE(GlobalMemString::Load(QStringLiteral("absent"), small, &size));
    // size went in as 10, so 0 is Load's own answer for a block that does not exist and cannot be
    // mistaken for a buffer that is too small.
    EXPECT_EQ(size, 0u);
}
