#include "RecvFaxStore.h"

#include "client/core/AppServices.h"
#include "client/store/FaxRecord.h"
#include "common/FileCipher.h"
#include "common/FileOperation.h"
#include "common/LogFile.h"
#include "platform/kernel/OwnerOnly.h"
#include "platform/text/Utf16Field.h"
#include "platform/text/WFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace F = FaxHeaderField;

namespace {

constexpr int kStatusReceivedUnread = 11;

struct Hooks
{
    std::mutex lock;
    RecvFaxOptions options;
    CRecvFaxStore::ContactLookup contactLookup;
    CRecvFaxStore::PrintFunction print;
    CRecvFaxStore::WriteFunction write = ::write;
};

Hooks &hooks()
{
    static Hooks h;
    return h;
}

QString HeaderText(const FAX_HEADER &header, size_t offset)
{
    return ReadUtf16Field(header.bytes + offset, F::ShortText);
}

// Root may write into any folder, so a folder the user made read-only is checked here: a fax
// stored there would later be refused by every other program that respects the mode.
bool FolderWritable(const QString &folder)
{
    const QFileInfo info(folder);
    return info.isDir() && (info.permissions() & QFileDevice::WriteOwner);
}

// Writes all of data to fd through the write hook; false on an error or a short write.
bool WriteAll(int fd, const char *data, qsizetype size, int *error)
{
    CRecvFaxStore::WriteFunction write;
    {
        std::lock_guard guard(hooks().lock);
        write = hooks().write;
    }
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

// The "wbc" of the export and the print copy: written, flushed and committed to disk. A file
// that could not be written whole is removed. With `exclusive` an existing file is left alone
// and *exists is set. An exported copy lies in a folder of the user's choice and follows the
// umask; the print copy is made owner-only by its creator.
bool WriteCommitted(const QString &path,
                    const QByteArray &bytes,
                    bool exclusive = false,
                    bool *exists = nullptr)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | (exclusive ? O_EXCL : O_TRUNC) | O_CLOEXEC,
                          0666);
    if (exists)
        *exists = fd < 0 && errno == EEXIST;
    if (fd < 0)
        return false;
    int error = 0;
    const bool ok = WriteAll(fd, bytes.constData(), bytes.size(), &error) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok)
        QFile::remove(path);
    return ok;
}

// The sidecar is written under this suffix and renamed into place last, once the fax file
// is whole: a crash before that leaves nothing that the list would take for a received fax.
constexpr char kPartSuffix[] = ".part";

// True when a living receive holds the file (the store keeps a lock on its reservation and on
// its unfinished sidecar until they are done).
bool HeldByAReceive(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

// rename that never replaces an existing file: the sidecar of another fax stays whatever
// happens. Falls back to link and unlink where the file system has no such rename.
bool RenameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    return true;
}

} // namespace

void SetRecvFaxOptions(const RecvFaxOptions &options)
{
    std::lock_guard guard(hooks().lock);
    hooks().options = options;
}

RecvFaxOptions GetRecvFaxOptions()
{
    std::lock_guard guard(hooks().lock);
    return hooks().options;
}

void CRecvFaxStore::SetContactLookup(ContactLookup lookup)
{
    std::lock_guard guard(hooks().lock);
    hooks().contactLookup = std::move(lookup);
}

void CRecvFaxStore::SetPrintFunction(PrintFunction print)
{
    std::lock_guard guard(hooks().lock);
    hooks().print = std::move(print);
}

void CRecvFaxStore::SetWriteFunction(WriteFunction write)
{
    std::lock_guard guard(hooks().lock);
    hooks().write = write ? write : ::write;
}

CRecvFaxStore::~CRecvFaxStore()
{
    CloseFiles();
}

void CRecvFaxStore::CloseFiles()
{
    for (int *fd : {&m_fd, &m_reserveFd, &m_sidecarFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

QString CRecvFaxStore::ReceiveFolder(const QString &programFolder,
                                     const QString &account,
                                     const FAX_HEADER &header)
{
    const QString receiver = HeaderText(header, F::Receiver);
    if (receiver == u"public")
        return wformat(u"%s%s%s%s", programFolder, u"FaxFiles/", u"Public/", u"Recv/");
    // The account's own faxes too go where the lists look for them: one that carries a dialled
    // number (PHONE) is looked for among the sent faxes.
    CFaxRecord record;
    record.FromHeader(&header);
    record.m_FileName = QStringLiteral("x");
    const QString path = record.GetFilePath(programFolder, account);
    return path.left(path.size() - 1);
}

QString CRecvFaxStore::CipherKeyFor(const QString &faxPath, const QString &account)
{
    return IsSharedBoxPath(faxPath) ? SharedBoxCipherKey() : GetFileCipherKey(account);
}

QString CRecvFaxStore::SafeName(const QString &text)
{
    static const QString bad = QStringLiteral("/\\:*?\"<>|");
    QString out = text;
    for (QChar &c : out) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || bad.contains(c))
            c = QLatin1Char('_');
    }
    if (out.isEmpty() || out == u"." || out == u"..")
        return QStringLiteral("unknow");
    return out;
}

QString CRecvFaxStore::ExportDirectory(const RecvFaxOptions &options,
                                       const QString &account,
                                       const QString &cid,
                                       const QString &sender)
{
    QString dir = options.exportFolder;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    if (options.exportAccountSubfolder)
        dir += SafeName(account) + QLatin1Char('/');
    if (options.exportSubfolderMode == 1) {
        dir += SafeName(!cid.isEmpty() ? cid : sender) + QLatin1Char('/');
    } else if (options.exportSubfolderMode == 2) {
        QString name;
        if (cid.isEmpty()) {
            name = sender;
        } else {
            ContactLookup lookup;
            {
                std::lock_guard guard(hooks().lock);
                lookup = hooks().contactLookup;
            }
            if (lookup) {
                name = lookup(cid);
                while (name.endsWith(QLatin1Char(' ')))
                    name.chop(1);
            }
            if (name.isEmpty())
                name = cid;
        }
        dir += SafeName(name) + QLatin1Char('/');
    }
    return dir;
}

QString CRecvFaxStore::ExportName(const QString &dir, const FAX_HEADER &header)
{
    const unsigned char *t = header.bytes + F::DateTime;
    const QString cid = HeaderText(header, F::Cid);
    const QString from = cid.isEmpty() ? HeaderText(header, F::Sender) : cid;
    const QString to = HeaderText(header, F::Receiver);
    // The parties are parts of a file name here: an empty one stays empty ("_From__To_").
    const auto part = [](const QString &s) { return s.isEmpty() ? s : SafeName(s); };
    return wformat(u"%s%04d%02d%02d%02d%02d%02d_From_%s_To_%s.tif",
                   dir,
                   int(ReadLE16(t)),
                   int(ReadLE16(t + 2)),
                   int(ReadLE16(t + 6)),
                   int(ReadLE16(t + 8)),
                   int(ReadLE16(t + 10)),
                   int(ReadLE16(t + 12)),
                   part(from),
                   part(to));
}

QString CRecvFaxStore::ReplaceSuffix(const QString &name, const QString &from, const QString &to)
{
    if (!name.endsWith(from))
        return name;
    return name.left(name.size() - from.size()) + to;
}

bool CRecvFaxStore::Reserve()
{
    // The name is reserved by creating the fax file, and held (a lock on it) until the fax is
    // stored or given up: two threads in one millisecond would otherwise share it and one fax
    // would replace the other. A name whose sidecar exists is taken too (a fax of a header
    // alone keeps only its sidecar).
    const QString stamp = MakeTimeStampName();
    const QString seconds = stamp.left(14);
    const int milliseconds = stamp.mid(14).toInt();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString name = seconds + wformat(u"%03d", (milliseconds + attempt) % 1000)
                             + QStringLiteral(".fax");
        const QString sidecar = wformat(u"%s%s.%s", m_folder, name, u"ffd");
        if (QFileInfo::exists(sidecar) || QFileInfo::exists(sidecar + QLatin1String(kPartSuffix)))
            continue;
        const int fd = OpenOwnerOnly(m_folder + name, O_WRONLY | O_CREAT | O_EXCL);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        // A fax of a header alone places its sidecar before it lets its name go, so a name
        // got just then shows its sidecar now.
        if (QFileInfo::exists(sidecar)) {
            ::close(fd);
            ::unlink(QFile::encodeName(m_folder + name).constData());
            continue;
        }
        if (!LockReservation(fd)) {
            ::close(fd);
            continue;
        }
        m_reserveFd = fd;
        m_fileName = name;
        m_faxPath = m_folder + name;
        m_sidecarPath = sidecar;
        return true;
    }
    errno = EEXIST;
    return false;
}

bool CRecvFaxStore::HeaderStep(FAX_HEADER *header,
                               const QString &programFolder,
                               const QString &account)
{
    Reset();
    HeaderTimesToLocal(header);
    m_folder = ReceiveFolder(programFolder, account, *header);
    if (programFolder.isEmpty() || m_folder.isEmpty()) {
        WriteLog(nullptr, u"CRecvFaxThread::OnRecv() file param create err:%d \r\n", ENOENT);
        return false;
    }
    const bool made = MakeOwnerOnlyFolder(m_folder);
    if (!made || !FolderWritable(m_folder)) {
        const int error = made ? EACCES : errno;
        WriteLog(nullptr, u"CRecvFaxThread::OnRecv() file param create err:%d \r\n", error);
        return false;
    }
    errno = 0;
    if (!Reserve()) {
        WriteLog(nullptr, u"CRecvFaxThread::OnRecv() file param create err:%d \r\n", errno);
        Reset();
        return false;
    }
    WriteUtf16Field(header->bytes + F::FileName, F::ShortText, m_fileName);
    if (ReadLE32(header->bytes + F::Status) == 0)
        WriteLE32(header->bytes + F::Status, kStatusReceivedUnread);
    WriteLog(nullptr, u"CRecvFaxThread::OnRecv() file param \r\n");
    const QString part = m_sidecarPath + QLatin1String(kPartSuffix);
    m_sidecarFd = OpenOwnerOnly(part, O_WRONLY | O_CREAT | O_TRUNC);
    if (m_sidecarFd < 0) {
        WriteLog(nullptr, u"CRecvFaxThread::OnRecv() file param create err:%d \r\n", errno);
        GiveUp();
        return false;
    }
    ::flock(m_sidecarFd, LOCK_EX | LOCK_NB);
    const QByteArray bytes = MakeFaxSidecar(*header);
    int error = 0;
    if (!WriteAll(m_sidecarFd, bytes.constData(), bytes.size(), &error)) {
        WriteLog(nullptr, u"CRecvFaxThread::OnRecv() file param write err:%d \r\n", error);
        GiveUp();
        return false;
    }
    return true;
}

bool CRecvFaxStore::OpeningStep(qsizetype bodySize)
{
    if (m_faxPath.isEmpty())
        return false;
    WriteLog(nullptr, u"CRecvFaxThread::OnRecv() file data\r\n");
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = OpenOwnerOnly(m_faxPath, O_WRONLY | O_CREAT | O_TRUNC);
    if (m_fd < 0) {
        WriteLog(nullptr, u"CRecvFaxThread::OnRecv() file data create err:%d \r\n", errno);
        GiveUp();
        return false;
    }
    m_body = QByteArray(bodySize, Qt::Uninitialized);
    return true;
}

bool CRecvFaxStore::CommitSidecar(int *error)
{
    // Flushed first, then renamed: once the name is there, the whole header is behind it.
    if (m_sidecarFd < 0 || ::fsync(m_sidecarFd) != 0) {
        *error = m_sidecarFd < 0 ? EBADF : errno;
        return false;
    }
    const QByteArray part = QFile::encodeName(m_sidecarPath + QLatin1String(kPartSuffix));
    if (!RenameNoReplace(part, QFile::encodeName(m_sidecarPath))) {
        *error = errno;
        return false;
    }
    ::close(m_sidecarFd);
    m_sidecarFd = -1;
    m_sidecarPlaced = true;
    SyncFolder(m_folder);
    return true;
}

bool CRecvFaxStore::SidecarOnlyStep()
{
    if (m_faxPath.isEmpty())
        return false;
    int error = 0;
    if (!CommitSidecar(&error)) {
        WriteLog(nullptr, u"CRecvFaxThread::OnRecv() file param write err:%d \r\n", error);
        GiveUp();
        return false;
    }
    // A fax of a header alone has no file, only its sidecar. The reservation goes only now
    // that the sidecar holds the name.
    ::unlink(QFile::encodeName(m_faxPath).constData());
    Reset();
    return true;
}

void CRecvFaxStore::Export(const QByteArray &body,
                           const FAX_HEADER &header,
                           const RecvFaxOptions &options,
                           const QString &account)
{
    if (!options.autoExport || options.exportFolder.isEmpty())
        return;
    const QString dir = ExportDirectory(options,
                                        account,
                                        HeaderText(header, F::Cid),
                                        HeaderText(header, F::Sender));
    CFileOperation files;
    if (!files.CreateDirectoryPath(dir))
        return;
    // Names go by the second: a second fax of the same party within it gets "_2" and so on,
    // where the first one's copy would otherwise be replaced.
    const QString first = ExportName(dir, header);
    const QString stem = first.left(first.size() - 4);
    const bool pdf = options.exportFormat == 1;
    for (int n = 1; n < 1000; ++n) {
        const QString base = n == 1 ? stem : stem + wformat(u"_%d", n);
        const QString name = base + (pdf ? QStringLiteral(".tmp") : QStringLiteral(".tif"));
        if (pdf
            && (QFileInfo::exists(base + QStringLiteral(".pdf"))
                || QFileInfo::exists(base + QStringLiteral("_PdfErr.tif")))) {
            continue;
        }
        bool exists = false;
        if (!WriteCommitted(name, body, true, &exists)) {
            if (exists)
                continue;
            return;
        }
        if (!pdf)
            return;
        const QString pdfName = ReplaceSuffix(name, QStringLiteral(".tmp"), QStringLiteral(".pdf"));
        if (ConvertTiffToPdf(name, pdfName, 0)) {
            QFile::remove(name);
        } else {
            QFile::remove(pdfName);
            QFile::rename(name,
                          ReplaceSuffix(name,
                                        QStringLiteral(".tmp"),
                                        QStringLiteral("_PdfErr.tif")));
        }
        return;
    }
}

void CRecvFaxStore::Print(const QByteArray &body,
                          const QString &programFolder,
                          const RecvFaxOptions &options)
{
    if (!options.autoPrint)
        return;
    PrintFunction print;
    {
        std::lock_guard guard(hooks().lock);
        print = hooks().print;
    }
    if (!print)
        return;
    // A copy of its own for every printout: receive threads print at the same time, and the
    // plain fax must not stay behind in the program folder.
    const QString folder = programFolder + QStringLiteral("Temp/");
    MakeOwnerOnlyFolder(folder);
    QTemporaryFile copy(folder + QStringLiteral("PrintTmp-XXXXXX.tif"));
    if (!copy.open())
        return;
    const QString path = copy.fileName();
    copy.close();
    if (WriteCommitted(path, body))
        print(path, options.printerDevice, options.printerDriver);
}

bool CRecvFaxStore::FinishingStep(const QString &account, CFileCipher &cipher)
{
    if (m_fd < 0)
        return false;
    // The fax is stored before it is exported or printed: a fax that cannot be stored is not
    // acknowledged and comes again, and must not be printed twice. The plain body is kept
    // for the export and the printout, so the cipher works on a copy.
    QByteArray encrypted = m_body;
    DWORD length = DWORD(encrypted.size());
    if (!encrypted.isEmpty()
        && !cipher.Encrypt(reinterpret_cast<unsigned char *>(encrypted.data()),
                           &length,
                           CipherKeyFor(m_faxPath, account))) {
        // Never store the plain fax under a name that promises an encrypted one.
        WriteLog(nullptr, u"CRecvFaxThread::OnRecv() file data write err:%d \r\n", EINVAL);
        GiveUp();
        return false;
    }
    WriteLog(nullptr, u"CRecvFaxThread::OnRecv() file data write +\r\n");
    int error = 0;
    bool ok = FolderWritable(m_folder);
    if (!ok)
        error = EACCES;
    ok = ok && WriteAll(m_fd, encrypted.constData(), encrypted.size(), &error);
    if (ok && ::fsync(m_fd) != 0) {
        error = errno;
        ok = false;
    }
    if (!ok)
        WriteLog(nullptr, u"CRecvFaxThread::OnRecv() file data write err:%d \r\n", error);
    WriteLog(nullptr, u"CRecvFaxThread::OnRecv() file data write -\r\n");
    if (!ok) {
        GiveUp();
        return false;
    }
    ::close(m_fd);
    m_fd = -1;
    // The sidecar last: until it is in place the fax does not exist for the list.
    if (!CommitSidecar(&error)) {
        WriteLog(nullptr, u"CRecvFaxThread::OnRecv() file param write err:%d \r\n", error);
        GiveUp();
        return false;
    }
    return true;
}

void CRecvFaxStore::DeliveringStep(const FAX_HEADER &header,
                                   const QString &programFolder,
                                   const QString &account)
{
    if (m_body.isEmpty())
        return;
    const RecvFaxOptions options = GetRecvFaxOptions();
    Export(m_body, header, options, account);
    Print(m_body, programFolder, options);
    m_body = QByteArray();
}

void CRecvFaxStore::GiveUp()
{
    // The files go before the locks: a clean-up in another process leaves them alone while
    // they are held.
    if (!m_sidecarPath.isEmpty()) {
        QFile::remove(m_sidecarPath + QLatin1String(kPartSuffix));
        if (m_sidecarPlaced)
            QFile::remove(m_sidecarPath);
    }
    if (!m_faxPath.isEmpty())
        QFile::remove(m_faxPath);
    Reset();
}

void CRecvFaxStore::Reset()
{
    CloseFiles();
    m_folder.clear();
    m_fileName.clear();
    m_faxPath.clear();
    m_sidecarPath.clear();
    m_sidecarPlaced = false;
    m_body = QByteArray();
}

int CRecvFaxStore::RemoveLeftovers(const QString &folder)
{
    QString base = folder;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QDir dir(base);
    const QString part = QString::fromLatin1(kPartSuffix);
    // Names "<stamp>.fax" of faxes that were never finished: those whose sidecar was never put
    // in place, and reservations that stayed empty without a sidecar.
    // (Looked up in sets: a folder may hold tens of thousands of faxes.)
    QStringList unplaced;
    QStringList reserved;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    const QSet<QString> names(entries.begin(), entries.end());
    const QString unplacedSuffix = QStringLiteral(".ffd") + part;
    for (const QString &name : entries) {
        if (name.endsWith(QStringLiteral(".fax") + unplacedSuffix)) {
            unplaced << name.left(name.size() - unplacedSuffix.size());
        } else if (name.endsWith(QLatin1String(".fax"))
                   && !names.contains(name + QStringLiteral(".ffd"))
                   && !names.contains(name + unplacedSuffix)
                   && QFileInfo(base + name).size() == 0) {
            // A reservation that never got its sidecar: the receive ended right after it.
            reserved << name;
        }
    }
    int removed = 0;
    for (const QStringList *list : {&unplaced, &reserved}) {
        const bool onlyReserved = list == &reserved;
        for (const QString &fax : *list) {
            const QByteArray faxPath = QFile::encodeName(base + fax);
            const QByteArray sidecarPart
                = QFile::encodeName(base + fax + QStringLiteral(".ffd") + part);
            if (HeldByAReceive(sidecarPart))
                continue;
            // The fax file is looked at again and removed under its lock: its writer (a receive,
            // or a hand-over from the viewer filling its reservation) holds that lock until the
            // sidecar is in place, and one that locks the file after it was removed sees it gone.
            const int fd = ::open(faxPath.constData(),
                                  O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);
                continue;
            }
            if (!onlyReserved)
                ::unlink(sidecarPart.constData());
            if (fd < 0)
                continue;
            // A fax file without its sidecar was not acknowledged: the server sends it again. A
            // reservation filled since it was listed is a fax whose sidecar is still to come.
            struct stat opened = {};
            struct stat named = {};
            if (::fstat(fd, &opened) == 0 && (!onlyReserved || opened.st_size == 0)
                && ::lstat(faxPath.constData(), &named) == 0 && named.st_ino == opened.st_ino
                && named.st_dev == opened.st_dev
                && !QFileInfo::exists(base + fax + QStringLiteral(".ffd"))
                && ::unlink(faxPath.constData()) == 0) {
                ++removed;
            }
            ::close(fd);
        }
    }
    return removed;
}

void CRecvFaxStore::OpenStore(const QString &programFolder)
{
    if (programFolder.isEmpty())
        return;
    // Faxes stored by an older version, in folders others could enter, become the user's
    // alone: nobody else gets below a folder of mode 0700.
    const QString faxFiles = programFolder + QStringLiteral("FaxFiles");
    RestrictToOwner(faxFiles);
    const QDir dir(faxFiles);
    for (const QString &box : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QString &sub : {QStringLiteral("/Recv/"), QStringLiteral("/Send/")})
            RemoveLeftovers(faxFiles + QLatin1Char('/') + box + sub);
    }
}
