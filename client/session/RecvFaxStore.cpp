#include "RecvFaxStore.h"

#include "client/core/AppServices.h"
#include "client/store/FaxRecord.h"
#include "common/FileCipher.h"
#include "common/FileOperation.h"
#include "common/LogFile.h"
#include "platform/text/Utf16Field.h"
#include "platform/text/WFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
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
// and *exists is set.
bool WriteCommitted(const QString &path,
                    const QByteArray &bytes,
                    bool exclusive = false,
                    bool *exists = nullptr)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | (exclusive ? O_EXCL : O_TRUNC) | O_CLOEXEC,
                          0644);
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
    if (m_fd >= 0)
        ::close(m_fd);
}

QString CRecvFaxStore::ReceiveFolder(const QString &programFolder,
                                     const QString &account,
                                     const FAX_HEADER &header)
{
    const QString receiver = HeaderText(header, F::Receiver);
    if (receiver == account)
        return wformat(u"%s%s%s/%s", programFolder, u"FaxFiles/", account, u"Recv/");
    if (receiver == u"public")
        return wformat(u"%s%s%s%s", programFolder, u"FaxFiles/", u"Public/", u"Recv/");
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
    CFileOperation files;
    if (!files.CreateDirectoryPath(m_folder) || !FolderWritable(m_folder)) {
        WriteLog(nullptr, u"CRecvFaxThread::OnRecv() file param create err:%d \r\n", EACCES);
        return false;
    }
    // The name is reserved by creating the fax file: two threads in one millisecond would
    // otherwise share it and one fax would replace the other.
    const QString stamp = MakeUniqueTimeStampName(m_folder, QStringLiteral(".fax"));
    if (stamp.isEmpty()) {
        WriteLog(nullptr, u"CRecvFaxThread::OnRecv() file param create err:%d \r\n", errno);
        return false;
    }
    const QString fileName = stamp + QStringLiteral(".fax");
    m_faxPath = m_folder + fileName;
    WriteUtf16Field(header->bytes + F::FileName, F::ShortText, fileName);
    if (ReadLE32(header->bytes + F::Status) == 0)
        WriteLE32(header->bytes + F::Status, kStatusReceivedUnread);
    m_sidecarPath = wformat(u"%s%s.%s", m_folder, fileName, u"ffd");
    WriteLog(nullptr, u"CRecvFaxThread::OnRecv() file param \r\n");
    if (!WriteFaxSidecar(m_sidecarPath, *header)) {
        WriteLog(nullptr, u"CRecvFaxThread::OnRecv() file param write err:%d \r\n", errno);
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
    m_fd = ::open(QFile::encodeName(m_faxPath).constData(),
                  O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                  0644);
    if (m_fd < 0) {
        WriteLog(nullptr, u"CRecvFaxThread::OnRecv() file data create err:%d \r\n", errno);
        GiveUp();
        return false;
    }
    m_body = QByteArray(bodySize, Qt::Uninitialized);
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
    CFileOperation().CreateDirectoryPath(folder);
    QTemporaryFile copy(folder + QStringLiteral("PrintTmp-XXXXXX.tif"));
    if (!copy.open())
        return;
    const QString path = copy.fileName();
    copy.close();
    if (WriteCommitted(path, body))
        print(path, options.printerDevice, options.printerDriver);
}

bool CRecvFaxStore::FinishingStep(const FAX_HEADER &header,
                                  const QString &programFolder,
                                  const QString &account,
                                  CFileCipher &cipher)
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
    const RecvFaxOptions options = GetRecvFaxOptions();
    Export(m_body, header, options, account);
    Print(m_body, programFolder, options);
    m_body = QByteArray();
    return true;
}

void CRecvFaxStore::GiveUp()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_sidecarPath.isEmpty())
        QFile::remove(m_sidecarPath);
    if (!m_faxPath.isEmpty())
        QFile::remove(m_faxPath);
    Reset();
}

void CRecvFaxStore::Reset()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_folder.clear();
    m_faxPath.clear();
    m_sidecarPath.clear();
    m_body = QByteArray();
}
