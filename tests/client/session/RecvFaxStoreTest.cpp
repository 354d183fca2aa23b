/*
 * Follows a received fax through CRecvFaxStore, from its header to the files on disk. HeaderStep
 * chooses the folder and reserves a name, OpeningStep takes the body's size, FinishingStep
 * encrypts and stores the body, and DeliveringStep exports and prints the plain one. The tests
 * look at the files left after success, failure, GiveUp or a crash. Program folder, options and
 * the contact, print and write hooks are process-wide, so the fixture sets them up and clears the
 * hooks afterwards.
 */
#include "client/session/RecvFaxStore.h"

#include "client/core/ClientContext.h"
#include "common/FileCipher.h"
#include "common/LogFile.h"
#include "platform/text/Utf16Field.h"
#include "tests/support/OtherAccount.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <memory>
#include <tiffio.h>
#include <vector>

namespace F = FaxHeaderField;

namespace {

// Builds a header with an empty file name for the store to fill in. The default status 0 is the
// one that storing replaces with 11.
FAX_HEADER MakeHeader(const QString &receiver,
                      const QString &cid = QString(),
                      const QString &sender = QString(),
                      int status = 0)
{
    FAX_HEADER h;
    WriteLE32(h.bytes + F::TaskId, 9);
    WriteLE32(h.bytes + F::Status, uint32_t(status));
    WriteUtf16Field(h.bytes + F::Receiver, F::ShortText, receiver);
    WriteUtf16Field(h.bytes + F::Cid, F::ShortText, cid);
    WriteUtf16Field(h.bytes + F::Sender, F::ShortText, sender);
    // Year, month, day of the week, day, hour, minute, second, millisecond. The third value does
    // not appear in export names, which begin with 20260304050607.
    const uint16_t date[] = {2026, 3, 2, 4, 5, 6, 7, 0};
    for (int i = 0; i < 8; ++i)
        WriteLE16(h.bytes + F::DateTime + 2 * i, date[i]);
    return h;
}

// A one-page bilevel TIFF, written with libtiff.
QByteArray SmallTiff(const QString &path)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return {};
    // 16 pixels at 1 bit are 2 bytes, the size of row below; 4 rows in one strip make the whole
    // image.
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 16);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4);
    unsigned char row[2] = {0xF0, 0x0F};
    for (uint32_t y = 0; y < 4; ++y)
        TIFFWriteScanline(tif, row, y, 0);
    // Closing writes the directory of the TIFF, so it has to happen before the file is read back.
    TIFFClose(tif);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Lists files as paths relative to the folder, such as "out/555/a.tif", sorted by name within each
// folder. Hidden files are included, so forgotten temporary files show up. Empty folders add
// nothing, and a missing folder gives an empty list.
QStringList FilesBelow(const QString &folder)
{
    QStringList out;
    QDir dir(folder);
    for (const QFileInfo &info :
         dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                           QDir::Name)) {
        if (info.isDir()) {
            for (const QString &f : FilesBelow(info.filePath() + u"/"_qs))
                out << info.fileName() + u"/"_qs + f;
        } else {
            out << info.fileName();
        }
    }
    return out;
}

// Stands in for the store's write call and fails like a full disk: -1, with the reason in errno.
ssize_t FullDisk(int, const void *, size_t)
{
    errno = ENOSPC;
    return -1;
}

class RecvFaxStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store's FaxFiles tree is created below this folder.
        ClientContext::Instance().SetProgramFolder(m_program.path());
        // Exports to PDF look for their converter in tools/ below this folder.
        ClientContext::Instance().SetInstallFolder(m_install.path());
        CRecvFaxStore::SetContactLookup(nullptr);
        CRecvFaxStore::SetPrintFunction(nullptr);
    }
    void TearDown() override
    {
        SetRecvFaxOptions(RecvFaxOptions());
        ClientContext::Instance().SetInstallFolder(QString());
        // The hooks capture locals of a test by reference and must be gone before another test
        // runs.
        CRecvFaxStore::SetContactLookup(nullptr);
        CRecvFaxStore::SetPrintFunction(nullptr);
        CRecvFaxStore::SetWriteFunction(nullptr);
    }
    // Runs the steps for one fax, as a receive whose row is stored does; true when it was
    // stored.
    bool Store(FAX_HEADER *header, const QByteArray &body, CRecvFaxStore &store)
    {
        // The step that writes the chosen file name and the new status into the caller's header,
        // which the tests read afterwards.
        if (!store.HeaderStep(header, m_program.path(), u"alice"_qs))
            return false;
        if (!store.OpeningStep(body.size()))
            return false;
        // The body goes in between opening and finishing, as the bytes of a real receive would.
        store.Body() = body;
        CFileCipher cipher;
        if (!store.FinishingStep(u"alice"_qs, cipher))
            return false;
        // Reached after the body is stored, so a fax that failed above is neither exported nor
        // printed.
        store.DeliveringStep(*header, m_program.path(), u"alice"_qs);
        return true;
    }
    // Decrypts in place and returns as many bytes as the file has. A comparison with the body
    // therefore also shows that encryption did not change the length.
    QByteArray Decrypted(const QString &path, const QString &key)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        QByteArray bytes = f.readAll();
        DWORD length = DWORD(bytes.size());
        CFileCipher cipher;
        cipher.Decrypt(reinterpret_cast<unsigned char *>(bytes.data()), &length, key);
        return bytes;
    }

    TempFolder m_program;
    TempFolder m_install; // the converter in tools/
    TempFolder m_export;
};

} // namespace

TEST_F(RecvFaxStoreTest, SafeNamesStayInsideTheirFolder)
{
    // Separators, reserved characters and control characters become one underscore each, so
    // "../../etc" turns into ".._.._etc", a single name. Names that are empty, "." or ".." as a
    // whole become "unknow"; four dots are an ordinary name and stay.
    const struct
    {
        QString in;
        QString out;
    } cases[] = {
        {u"5551234"_qs, u"5551234"_qs},
        {u""_qs, u"unknow"_qs},
        {u"."_qs, u"unknow"_qs},
        {u".."_qs, u"unknow"_qs},
        {u"../../etc"_qs, u".._.._etc"_qs},
        {u"a\\b:c*d?e\"f<g>h|i"_qs, u"a_b_c_d_e_f_g_h_i"_qs},
        {u"x\ny\u007F"_qs, u"x_y_"_qs},
        {u"...."_qs, u"...."_qs},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CRecvFaxStore::SafeName(c.in), c.out) << c.in.toStdString();
}

TEST_F(RecvFaxStoreTest, ExportDirectoriesAndNames)
{
    // Number 111 has a name with trailing blanks, 333 a name with a separator in it, and other
    // numbers have no contact.
    CRecvFaxStore::SetContactLookup([](const QString &number) {
        return number == u"111" ? u"Bob  "_qs : number == u"333" ? u"../x"_qs : QString();
    });
    RecvFaxOptions o;
    o.exportFolder = u"/exp"_qs;
    // Mode 0 adds no folder. Mode 1 uses the caller's number, then the sender's name, then
    // "unknow". Mode 2 uses the contact's name with its trailing blanks removed, or else the
    // number. The account's folder, if wanted, comes before these, and each part goes through the
    // same replacement of characters.
    const struct
    {
        int mode;
        bool perAccount;
        QString account, cid, sender;
        QString dir;
    } cases[] = {
        {0, false, u"alice"_qs, u"111"_qs, u""_qs, u"/exp/"_qs},
        {1, false, u"alice"_qs, u""_qs, u""_qs, u"/exp/unknow/"_qs},
        {1, false, u"alice"_qs, u""_qs, u"ACME"_qs, u"/exp/ACME/"_qs},
        {1, false, u"alice"_qs, u"../.."_qs, u"ACME"_qs, u"/exp/.._../"_qs},
        {2, false, u"alice"_qs, u"111"_qs, u""_qs, u"/exp/Bob/"_qs},
        {2, false, u"alice"_qs, u"222"_qs, u""_qs, u"/exp/222/"_qs},
        {2, false, u"alice"_qs, u"333"_qs, u""_qs, u"/exp/.._x/"_qs},
        {2, false, u"alice"_qs, u""_qs, u""_qs, u"/exp/unknow/"_qs},
        {1, true, u"alice"_qs, u"111"_qs, u""_qs, u"/exp/alice/111/"_qs},
        {0, true, u".."_qs, u"111"_qs, u""_qs, u"/exp/unknow/"_qs},
    };
    for (const auto &c : cases) {
        o.exportSubfolderMode = c.mode;
        o.exportAccountSubfolder = c.perAccount;
        EXPECT_EQ(CRecvFaxStore::ExportDirectory(o, c.account, c.cid, c.sender), c.dir)
            << c.mode << " " << c.cid.toStdString();
    }
    // A folder that already ends in a slash does not get a second one.
    o.exportFolder = u"/exp/"_qs;
    o.exportSubfolderMode = 0;
    o.exportAccountSubfolder = false;
    EXPECT_EQ(CRecvFaxStore::ExportDirectory(o, u"alice"_qs, {}, {}), u"/exp/"_qs);

    // With neither number nor sender the part after "From_" stays empty; "unknow" is used for
    // folders, not here.
    EXPECT_EQ(CRecvFaxStore::ExportName(u"/d/"_qs, MakeHeader(u"alice"_qs)),
              u"/d/20260304050607_From__To_alice.tif"_qs);
    EXPECT_EQ(CRecvFaxStore::ExportName(u"/d/"_qs, MakeHeader(u"a/../b"_qs, u"../../x"_qs)),
              u"/d/20260304050607_From_.._.._x_To_a_.._b.tif"_qs);
    // The sender's name takes the place of a missing number.
    EXPECT_EQ(CRecvFaxStore::ExportName(u"/d/"_qs, MakeHeader(u"alice"_qs, {}, u"ACME"_qs)),
              u"/d/20260304050607_From_ACME_To_alice.tif"_qs);

    // Only the extension changes, never a ".tif" inside a folder or a party's name.
    EXPECT_EQ(CRecvFaxStore::ReplaceSuffix(u"/a.tif/x_From_1.tif_To_b.tif"_qs,
                                           u".tif"_qs,
                                           u".tmp"_qs),
              u"/a.tif/x_From_1.tif_To_b.tmp"_qs);
    // The replacement may be more than an extension: x.tmp becomes x_PdfErr.tif, the name of a fax
    // whose conversion failed.
    EXPECT_EQ(CRecvFaxStore::ReplaceSuffix(u"/a/x.tmp"_qs, u".tmp"_qs, u"_PdfErr.tif"_qs),
              u"/a/x_PdfErr.tif"_qs);
}

TEST_F(RecvFaxStoreTest, FoldersAndKeysFollowTheReceiver)
{
    const QString p = m_program.path();
    EXPECT_EQ(CRecvFaxStore::ReceiveFolder(p, u"alice"_qs, MakeHeader(u"alice"_qs)),
              p + u"FaxFiles/alice/Recv/"_qs);
    EXPECT_EQ(CRecvFaxStore::ReceiveFolder(p, u"alice"_qs, MakeHeader(u"public"_qs)),
              p + u"FaxFiles/Public/Recv/"_qs);
    // Case matters: "Alice" and "Public" are other receivers, stored where the list looks.
    EXPECT_EQ(CRecvFaxStore::ReceiveFolder(p, u"alice"_qs, MakeHeader(u"Public"_qs)),
              p + u"FaxFiles/alice/Send/"_qs);

    // 1976 + 4 = 1980 bytes; the different last four show that the end of the body is stored too.
    const QByteArray body = QByteArray(3000 - 1024, 'x') + QByteArray("tail");
    const struct
    {
        QString receiver;
        QString folder;
        QString key;
    } cases[] = {
        {u"alice"_qs, u"FaxFiles/alice/Recv/"_qs, GetFileCipherKey(u"alice"_qs)},
        {u"public"_qs, u"FaxFiles/Public/Recv/"_qs, SharedBoxCipherKey()},
        {u"bob"_qs, u"FaxFiles/alice/Send/"_qs, GetFileCipherKey(u"alice"_qs)},
    };
    // The folder depends on the receiver, and so does the key: the shared box has its own, while
    // faxes to the account or to some other receiver use the account's key.
    for (const auto &c : cases) {
        FAX_HEADER h = MakeHeader(c.receiver);
        CRecvFaxStore store;
        ASSERT_TRUE(Store(&h, body, store)) << c.receiver.toStdString();
        const QString name = ReadUtf16Field(h.bytes + F::FileName, F::ShortText);
        // 17 characters and ".fax".
        EXPECT_EQ(name.size(), 21);
        EXPECT_TRUE(name.endsWith(u".fax"_qs));
        const QString path = p + c.folder + name;
        EXPECT_EQ(Decrypted(path, c.key), body) << c.receiver.toStdString();
        FAX_HEADER side;
        // The sidecar is named after the whole file name, so a .fax has its .fax.ffd beside it.
        ASSERT_TRUE(ReadFaxSidecar(path + u".ffd"_qs, &side));
        // MakeHeader set 0; storing turned it into 11.
        EXPECT_EQ(ReadLE32(side.bytes + F::Status), 11u);
        // The caller's header and the one on disk must agree in every byte, the new name and
        // status included.
        EXPECT_EQ(memcmp(side.bytes, h.bytes, FAX_HEADER_SIZE), 0);
    }
    // Faxes stored within one millisecond still get names of their own.
    QStringList names;
    // Keeps all five stores alive, so their reservations exist side by side.
    std::vector<std::unique_ptr<CRecvFaxStore>> stores;
    for (int i = 0; i < 5; ++i) {
        FAX_HEADER h = MakeHeader(u"public"_qs);
        stores.push_back(std::make_unique<CRecvFaxStore>());
        ASSERT_TRUE(stores.back()->HeaderStep(&h, p, u"alice"_qs));
        names << ReadUtf16Field(h.bytes + F::FileName, F::ShortText);
    }
    // Duplicates would drop out here and leave fewer than five.
    names.removeDuplicates();
    EXPECT_EQ(names.size(), 5);
    // A status other than 0 is kept.
    FAX_HEADER kept = MakeHeader(u"alice"_qs, {}, {}, 13);
    CRecvFaxStore store;
    ASSERT_TRUE(Store(&kept, body, store));
    EXPECT_EQ(ReadLE32(kept.bytes + F::Status), 13u);
}

TEST_F(RecvFaxStoreTest, FailedWritesLeaveNothing)
{
    const QString recv = m_program.path() + u"FaxFiles/alice/Recv/"_qs;
    // The folder has to exist before its permissions can be taken away.
    ASSERT_TRUE(QDir().mkpath(recv));
    // A read-only folder: root could write into it, the store refuses.
    QFile::setPermissions(recv, QFile::ReadOwner | QFile::ExeOwner);
    FAX_HEADER h = MakeHeader(u"alice"_qs);
    CRecvFaxStore store;
    EXPECT_FALSE(store.HeaderStep(&h, m_program.path(), u"alice"_qs));
    EXPECT_TRUE(FilesBelow(recv).isEmpty());
    // Writing is allowed again for the cases below, which use the same folder.
    QFile::setPermissions(recv, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A full disk at the final write: the sidecar and the reserved file go too.
    CRecvFaxStore::SetWriteFunction(FullDisk);
    FAX_HEADER h2 = MakeHeader(u"alice"_qs);
    EXPECT_FALSE(Store(&h2, QByteArray(500, 'y'), store));
    EXPECT_TRUE(FilesBelow(recv).isEmpty());
    CRecvFaxStore::SetWriteFunction(nullptr);

    // A fax that cannot be stored is neither exported nor printed: it comes again.
    RecvFaxOptions o;
    o.autoExport = true;
    o.exportFolder = m_export.path();
    o.autoPrint = true;
    SetRecvFaxOptions(o);
    int prints = 0;
    CRecvFaxStore::SetPrintFunction(
        [&](const QString &, const QString &, const QString &) { ++prints; });
    FAX_HEADER h4 = MakeHeader(u"alice"_qs);
    // The first two steps succeed; the folder is closed after them, so that the failure falls into
    // FinishingStep.
    ASSERT_TRUE(store.HeaderStep(&h4, m_program.path(), u"alice"_qs));
    ASSERT_TRUE(store.OpeningStep(10));
    QFile::setPermissions(recv, QFile::ReadOwner | QFile::ExeOwner);
    CFileCipher cipher;
    EXPECT_FALSE(store.FinishingStep(u"alice"_qs, cipher));
    QFile::setPermissions(recv, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(FilesBelow(recv).isEmpty());
    EXPECT_TRUE(FilesBelow(m_export.path()).isEmpty());
    EXPECT_EQ(prints, 0);
    // Stored (in the shared box): exported and printed, the plain body both times.
    FAX_HEADER h5 = MakeHeader(u"public"_qs);
    EXPECT_TRUE(Store(&h5, QByteArray(10, 'z'), store));
    EXPECT_EQ(FilesBelow(m_export.path()).size(), 1);
    // The stored file is encrypted, but the export must hold the ten plain bytes.
    EXPECT_EQ(m_export.read(FilesBelow(m_export.path()).value(0)), QByteArray(10, 'z'));
    EXPECT_EQ(prints, 1);

    // Given up after the sidecar (a cut connection).
    FAX_HEADER h3 = MakeHeader(u"alice"_qs);
    // The same store object is used again after failures and a success, so a fax must leave no
    // state behind that disturbs the next one.
    ASSERT_TRUE(store.HeaderStep(&h3, m_program.path(), u"alice"_qs));
    ASSERT_TRUE(store.OpeningStep(10));
    // The reserved file and the sidecar, both there before any body has come in.
    EXPECT_EQ(FilesBelow(recv).size(), 2);
    store.GiveUp();
    EXPECT_TRUE(FilesBelow(recv).isEmpty());
}

TEST_F(RecvFaxStoreTest, ExportsAsTiffAndPdf)
{
    const QByteArray tiff = SmallTiff(m_export.file(u"src.tif"_qs));
    ASSERT_FALSE(tiff.isEmpty());
    // Removed again so that the listings below show exports alone.
    QFile::remove(m_export.file(u"src.tif"_qs));
    RecvFaxOptions o;
    o.autoExport = true;
    // This folder does not exist yet; Export has to create it and the caller's folder below it.
    o.exportFolder = m_export.path() + u"out"_qs;
    o.exportSubfolderMode = 1;
    const FAX_HEADER h = MakeHeader(u"alice"_qs, u"../../555"_qs);
    // The number "../../555" appears twice, as folder and in the file name, both times with its
    // slashes replaced.
    const QString base = u"out/.._.._555/20260304050607_From_.._.._555_To_alice"_qs;

    CRecvFaxStore::Export(tiff, h, o, u"alice"_qs);
    EXPECT_EQ(FilesBelow(m_export.path()), QStringList{base + u".tif"_qs});
    EXPECT_EQ(m_export.read(base + u".tif"_qs), tiff);
    // A second fax of the same party within the same second keeps the first one's copy.
    CRecvFaxStore::Export(QByteArray("second"), h, o, u"alice"_qs);
    // The name is exact to the second, so the second fax would get the same one and takes "_2"
    // instead. The listing has ".tif" first because a dot sorts before an underscore.
    EXPECT_EQ(FilesBelow(m_export.path()), (QStringList{base + u".tif"_qs, base + u"_2.tif"_qs}));
    EXPECT_EQ(m_export.read(base + u".tif"_qs), tiff);
    EXPECT_EQ(m_export.read(base + u"_2.tif"_qs), QByteArray("second"));
    // The names start afresh, so the PDF cases do not see the TIFF copies.
    QDir(m_export.path() + u"out"_qs).removeRecursively();

    // PDF through the install folder's converter: the real one, then one that fails.
    o.exportFormat = 1;
    const QString tools = m_install.path() + u"tools/"_qs;
    QDir().mkpath(tools);
    // Export looks for the converter below the install folder, so the one from the build is linked
    // in there.
    ASSERT_TRUE(QFile::link(BuildBinFolder() + u"tools/tiff2pdf"_qs, tools + u"tiff2pdf"_qs));
    CRecvFaxStore::Export(tiff, h, o, u"alice"_qs);
    // The PDF is alone: the TIFF it was made from must not stay beside it.
    EXPECT_EQ(FilesBelow(m_export.path()), QStringList{base + u".pdf"_qs});
    EXPECT_TRUE(m_export.read(base + u".pdf"_qs).startsWith("%PDF"));
    CRecvFaxStore::Export(tiff, h, o, u"alice"_qs);
    EXPECT_EQ(FilesBelow(m_export.path()), (QStringList{base + u".pdf"_qs, base + u"_2.pdf"_qs}));
    QDir(m_export.path() + u"out"_qs).removeRecursively();

    // The link has to go first, since writing through it would overwrite the build's own
    // converter.
    QFile::remove(tools + u"tiff2pdf"_qs);
    m_install.write(u"tools/tiff2pdf"_qs, "#!/bin/sh\nexit 1\n");
    // Without the execute permission the script could not even start, and the test would cover
    // another failure than exit code 1.
    QFile::setPermissions(tools + u"tiff2pdf"_qs, QFile::ReadOwner | QFile::ExeOwner);
    CRecvFaxStore::Export(tiff, h, o, u"alice"_qs);
    // When the conversion fails, the fax is kept as a TIFF under a name that tells so.
    EXPECT_EQ(FilesBelow(m_export.path()), QStringList{base + u"_PdfErr.tif"_qs});
    EXPECT_EQ(m_export.read(base + u"_PdfErr.tif"_qs), tiff);
}

TEST_F(RecvFaxStoreTest, PrintsAPrivateCopyAndRemovesIt)
{
    RecvFaxOptions o;
    o.autoPrint = true;
    o.printerDevice = u"Office"_qs;
    o.printerDriver = u"drv"_qs;
    QStringList calls;
    QByteArray printed;
    // Reads the file during the call, because Print removes it before it returns.
    CRecvFaxStore::SetPrintFunction(
        [&](const QString &path, const QString &device, const QString &driver) {
            calls << device + u"|"_qs + driver;
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            printed = f.readAll();
        });
    CRecvFaxStore::Print(QByteArray(1976, 'p'), m_program.path(), o);
    EXPECT_EQ(calls, QStringList{u"Office|drv"_qs});
    EXPECT_EQ(printed, QByteArray(1976, 'p'));
    // The copy was made below the program folder; the listing includes hidden files, so none can
    // be overlooked.
    EXPECT_TRUE(FilesBelow(m_program.path()).isEmpty());
    o.autoPrint = false;
    CRecvFaxStore::Print(QByteArray(10, 'p'), m_program.path(), o);
    // Still one call: with autoPrint off, Print does nothing.
    EXPECT_EQ(calls.size(), 1);
}

// What other accounts can see of the store, and what a receive cut off by a crash leaves.
using RecvFaxStoreSafetyTest = RecvFaxStoreTest;

TEST_F(RecvFaxStoreSafetyTest, StoredFilesAreOwnerOnlyAndExportsFollowTheUmask)
{
    // With 022 an ordinary new file gets 0666 & ~022 = 0644, readable by others, so the 0600
    // expected below must come from the store itself.
    ScopedUmask mask(022);
    RecvFaxOptions o;
    o.autoExport = true;
    o.exportFolder = m_export.path() + u"out"_qs;
    SetRecvFaxOptions(o);
    FAX_HEADER h = MakeHeader(u"alice"_qs, u"555"_qs);
    CRecvFaxStore store;
    ASSERT_TRUE(Store(&h, QByteArray(100, 'b'), store));
    const QString p = m_program.path();
    const QString fax = p + u"FaxFiles/alice/Recv/"_qs
                        + ReadUtf16Field(h.bytes + F::FileName, F::ShortText);
    // Every level is checked, as the store creates all three folders.
    for (const QString &folder : {u"FaxFiles"_qs, u"FaxFiles/alice"_qs, u"FaxFiles/alice/Recv"_qs})
        EXPECT_EQ(ModeOf(p + folder), 0700) << folder.toStdString();
    EXPECT_EQ(ModeOf(fax), 0600);
    EXPECT_EQ(ModeOf(fax + u".ffd"_qs), 0600);
    // The export goes to a folder of the user's choice: their umask decides.
    const QStringList exported = FilesBelow(o.exportFolder);
    ASSERT_EQ(exported.size(), 1);
    EXPECT_EQ(ModeOf(o.exportFolder + u"/"_qs + exported[0]), 0644);

    // An older version's store, open to everyone, is closed at the next start.
    ::chmod(QFile::encodeName(p + u"FaxFiles"_qs).constData(), 0755);
    CRecvFaxStore::OpenStore(p);
    EXPECT_EQ(ModeOf(p + u"FaxFiles"_qs), 0700);
    // Acting as another account is not possible wherever the tests run, so this part is skipped
    // where it is not.
    if (CanActAsOtherAccount()) {
        ::chmod(QFile::encodeName(p).constData(), 0755);
        // The program folder was opened just above, so what keeps others out is the store's own
        // permissions.
        EXPECT_FALSE(ReadableByOtherAccount(fax));
    }
}

TEST_F(RecvFaxStoreSafetyTest, ACrashMidReceiveLeavesNothingThatLooksLikeAFax)
{
    const QString recv = m_program.path() + u"FaxFiles/alice/Recv/"_qs;
    // A second process receives a fax and is killed before the body is written.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // SIGKILL cannot be caught, so no destructor tidies up. If a step fails, _exit ends the child
    // without running the parent's test code or deleting its temporary folders.
    if (pid == 0) {
        FAX_HEADER h = MakeHeader(u"alice"_qs);
        CRecvFaxStore store;
        if (store.HeaderStep(&h, m_program.path(), u"alice"_qs) && store.OpeningStep(500))
            ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Ended by the signal, not by _exit(1): both steps had succeeded in the child.
    ASSERT_TRUE(WIFSIGNALED(status));
    const QStringList left = FilesBelow(recv);
    // The reserved file and the sidecar under a temporary name. A name ending in .ffd would make
    // the half-received fax look complete.
    ASSERT_EQ(left.size(), 2) << left.join(u' ').toStdString();
    for (const QString &name : left)
        EXPECT_FALSE(name.endsWith(u".ffd"_qs)) << name.toStdString();

    // A receive still running in this process is left alone by the clean-up at start.
    FAX_HEADER live = MakeHeader(u"alice"_qs);
    CRecvFaxStore running;
    // Now the folder holds files of the dead process and of a live one, and OpenStore has to tell
    // them apart.
    ASSERT_TRUE(running.HeaderStep(&live, m_program.path(), u"alice"_qs));
    CRecvFaxStore::OpenStore(m_program.path());
    const QStringList after = FilesBelow(recv);
    // The two of the running receive remain; those of the killed process are gone.
    EXPECT_EQ(after.size(), 2);
    for (const QString &name : left)
        EXPECT_FALSE(after.contains(name)) << name.toStdString();
    // ... and it finishes normally.
    ASSERT_TRUE(running.OpeningStep(4));
    running.Body() = "body";
    CFileCipher cipher;
    ASSERT_TRUE(running.FinishingStep(u"alice"_qs, cipher));
    const QString name = ReadUtf16Field(live.bytes + F::FileName, F::ShortText);
    EXPECT_EQ(FilesBelow(recv), (QStringList{name, name + u".ffd"_qs}));
    // The return value is the number of files removed: a finished fax and its sidecar are not
    // leftovers.
    EXPECT_EQ(CRecvFaxStore::RemoveLeftovers(recv), 0);
    EXPECT_EQ(FilesBelow(recv).size(), 2);
}

TEST_F(RecvFaxStoreSafetyTest, HeaderOnlyFaxesKeepTheirSidecarsAndErrorsAreLogged)
{
    // Faxes of a header alone, one after another within a few milliseconds: the name of one
    // whose reservation is gone is not given again, so no sidecar replaces another.
    const QString recv = m_program.path() + u"FaxFiles/alice/Recv/"_qs;
    QStringList names;
    for (int i = 0; i < 5; ++i) {
        FAX_HEADER h = MakeHeader(u"alice"_qs);
        WriteLE32(h.bytes + F::TaskId, uint32_t(100 + i));
        CRecvFaxStore store;
        ASSERT_TRUE(store.HeaderStep(&h, m_program.path(), u"alice"_qs));
        // Leaves the sidecar alone and gives up the reserved file, so by the next round nothing on
        // disk holds the .fax name any more.
        ASSERT_TRUE(store.SidecarOnlyStep());
        names << ReadUtf16Field(h.bytes + F::FileName, F::ShortText) + u".ffd"_qs;
    }
    // FilesBelow returns names in order, so the expected list is sorted the same way.
    names.sort();
    EXPECT_EQ(FilesBelow(recv), names);
    for (int i = 0; i < 5; ++i) {
        FAX_HEADER side;
        ASSERT_TRUE(ReadFaxSidecar(recv + names[i], &side));
        // Task ids 100 to 104 in the order of the sorted names: names rise with time, and no
        // sidecar was overwritten.
        EXPECT_EQ(ReadLE32(side.bytes + F::TaskId), uint32_t(100 + i));
    }

    // A sidecar that cannot be written logs the real error and leaves nothing.
    CLogFile log(m_program.file(u"Dunmere.log"_qs));
    CRecvFaxStore::SetWriteFunction(FullDisk);
    FAX_HEADER h = MakeHeader(u"public"_qs);
    CRecvFaxStore store;
    EXPECT_FALSE(store.HeaderStep(&h, m_program.path(), u"alice"_qs));
    CRecvFaxStore::SetWriteFunction(nullptr);
    EXPECT_TRUE(FilesBelow(m_program.path() + u"FaxFiles/Public/Recv/"_qs).isEmpty());
    // The number is the errno that FullDisk set, so the store has to keep it before its clean-up
    // makes calls that could change it.
    EXPECT_TRUE(m_program.read(u"Dunmere.log"_qs)
                    .contains(QByteArray("CRecvFaxThread::OnRecv() file param write err:")
                              + QByteArray::number(ENOSPC)));
}
