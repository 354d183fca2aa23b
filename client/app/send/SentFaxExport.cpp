/*
 * Decrypts a stored fax and either exports it as a TIFF or PDF or passes it to a print callback
 * through a temporary file. Both routes load the whole fax into memory and check that it is a TIFF
 * before they create a folder or file, so an unreadable fax leaves nothing behind. Naming is a
 * separate step: the name builder yields a path ending in ".tif", and the export relies on that
 * ending to derive its working, PDF and error names.
 */
#include "SentFaxExport.h"

#include "client/store/FaxRecord.h"
#include "common/FileCipher.h"
#include "common/LogFile.h"
#include "platform/kernel/OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

namespace {

// The plain bytes of a stored fax file, decrypted with the key of its folder; empty when the
// file cannot be read or is empty.
QByteArray DecryptedFax(const QString &faxPath, const QString &userName)
{
    QFile fax(faxPath);
    if (!fax.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray bytes = fax.readAll();
    fax.close();
    if (bytes.isEmpty())
        return QByteArray();
    CFileCipher cipher;
    DWORD length = DWORD(bytes.size());
    const QString key = IsSharedBoxPath(faxPath) ? SharedBoxCipherKey()
                                                 : GetFileCipherKey(userName);
    if (!cipher.Decrypt(reinterpret_cast<unsigned char *>(bytes.data()), &length, key))
        return QByteArray();
    return bytes;
}

// RC4 "decrypts" a file of another key too, into noise: only a TIFF is a fax.
bool IsTiff(const QByteArray &bytes)
{
    // The explicit length 4 matters because both marks contain a zero byte: built from the bare
    // literal, the second would shrink to "MM" and match far more. Empty input fails here too,
    // which is how callers notice a failed read or decryption.
    return bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4));
}

} // namespace

QString SafeNameComponent(const QString &text)
{
    static const QString unsafe = u"/\\:*?\"<>|"_qs;
    QString safe;
    safe.reserve(text.size());
    for (QChar c : text)
        safe += (c.unicode() < 0x20 || c.unicode() == 0x7F || unsafe.contains(c)) ? u'_' : c;
    // Dots are otherwise kept, so "../x" becomes the harmless ".._x", but a component that is
    // nothing except "." or ".." would still navigate and is replaced whole.
    if (safe.isEmpty() || safe == u"." || safe == u"..")
        return u"_"_qs;
    return safe;
}

QString SafeNamePart(const QString &text)
{
    return text.isEmpty() ? QString() : SafeNameComponent(text);
}

QString SentFaxExportName(const SentFaxExportOptions &o,
                          const CFaxRecord &r,
                          const QString &userName,
                          const QString &contactName)
{
    QString folder = o.path;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    if (o.userFolder)
        folder += SafeNameComponent(userName) + u'/';
    if (o.subFolder == 1) {
        folder += SafeNameComponent(r.m_Phone) + u'/';
    } else if (o.subFolder == 2) {
        QString contact = contactName;
        // Trimming comes before the empty test, so a contact name made only of spaces falls back
        // to the phone number.
        while (contact.endsWith(u' '))
            contact.chop(1);
        folder += SafeNameComponent(contact.isEmpty() ? r.m_Phone : contact) + u'/';
    }
    const QString party = r.m_Receiver.isEmpty() ? r.m_Phone
                                                 : r.m_Phone + u'(' + r.m_Receiver + u')';
    const COleDateTime &t = r.m_DateTime;
    // Sender "Ann", phone "123" and receiver "Bob" at 14:07:09 on 5 March 2024 give
    // "20240305140709_From_Ann_To_123(Bob).tif".
    return folder
           + QString::asprintf("%04d%02d%02d%02d%02d%02d",
                               t.GetYear(),
                               t.GetMonth(),
                               t.GetDay(),
                               t.GetHour(),
                               t.GetMinute(),
                               t.GetSecond())
           + u"_From_"_qs + SafeNamePart(r.m_Sender) + u"_To_"_qs + SafeNamePart(party)
           + u".tif"_qs;
}

QString ExportSentFax(const QString &target,
                      const QString &faxPath,
                      const QString &userName,
                      int type,
                      const std::function<bool(const QString &, const QString &)> &toPdf)
{
    const QByteArray bytes = DecryptedFax(faxPath, userName);
    if (!IsTiff(bytes)) {
        // A damaged file or one of another key: an export of it would be no fax.
        WriteLog(nullptr, u"ExportSentFax: %s is no fax, nothing exported\r\n", faxPath);
        return QString();
    }
    if (!QDir().mkpath(QFileInfo(target).path()))
        return QString();

    // For "/x/a.tif" the stem is "/x/a" and the working file "/x/a_CvrtTemp.tif"; sharing the
    // target's folder keeps the later move a plain rename.
    const QString stem = target.left(target.size() - 4); // without ".tif"
    const QString temp = stem + u"_CvrtTemp.tif"_qs;
    QSaveFile out(temp);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return QString();
    auto moveTo = [&](const QString &name) {
        // QFile::rename does not overwrite, so an earlier file of that name has to go first.
        QFile::remove(name);
        if (QFile::rename(temp, name))
            return name;
        QFile::remove(temp);
        return QString();
    };
    if (type != 1)
        return moveTo(target);
    const QString pdf = stem + u".pdf"_qs;
    if (toPdf && toPdf(temp, pdf)) {
        QFile::remove(temp);
        return pdf;
    }
    // Reached without a converter or after a failed conversion: the TIFF is kept under a telling
    // name.
    return moveTo(stem + u"_PdfErr.tif"_qs);
}

bool PrintSentFax(const SentFaxPrintOptions &options,
                  const QString &faxPath,
                  const QString &userName,
                  const QString &programFolder,
                  const SentFaxPrintFunction &print)
{
    if (!options.on || !print)
        return false;
    const QByteArray bytes = DecryptedFax(faxPath, userName);
    if (!IsTiff(bytes))
        return false;
    // The plain fax lives only while it prints: owner-only, and removed with `copy`.
    const QString folder = programFolder + u"Temp/"_qs;
    if (!MakeOwnerOnlyFolder(folder))
        return false;
    QTemporaryFile copy(folder + u"SendPrintTmp-XXXXXX.tif"_qs);
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush())
        return false;
    // Closing keeps the file on disk; it goes when `copy` is destroyed at return, so `print` must
    // have finished reading by then.
    copy.close();
    print(copy.fileName(), options.printerName, options.driverName);
    return true;
}
