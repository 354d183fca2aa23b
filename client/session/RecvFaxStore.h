#pragma once

#include "client/store/FaxHeader.h"
#include "platform/base/WinTypes.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <sys/types.h>

class CFileCipher;

// The user's options for received faxes, from "UserSetting.ini"; the client application fills
// them and hands them over with SetRecvFaxOptions. Receive threads read a copy per fax.
struct RecvFaxOptions
{
    bool autoExport = false;
    QString exportFolder;
    int exportFormat = 0;        // 1 = PDF, anything else = TIFF
    int exportSubfolderMode = 0; // 1 = by sending party, 2 = by its address-book name
    bool exportAccountSubfolder = false;
    bool autoPrint = false;
    QString printerDevice;
    QString printerDriver; // kept for the settings; a printer is found by its device name alone
};

void SetRecvFaxOptions(const RecvFaxOptions &options);
RecvFaxOptions GetRecvFaxOptions();

// Turns a received fax into files: the sidecar at the header step, the fax file at the opening
// step, the encrypted body at the finishing step, and the export and the printout at the
// delivering step, once the fax's row is stored. It works on the receive thread's fields and
// keeps nothing between the steps itself.
//
// A fax that cannot be stored whole is given up: whatever it left on disk is removed, so that
// no half-written fax remains for the list to find, and the caller must not acknowledge it.
class CRecvFaxStore
{
public:
    // What the address book calls the owner of a number (empty when no contact has it).
    using ContactLookup = std::function<QString(const QString &number)>;
    // Prints a TIFF file on a printer: path, device name, driver name.
    using PrintFunction
        = std::function<void(const QString &path, const QString &device, const QString &driver)>;
    // The write of the fax file (a test replaces it to emulate a full disk).
    using WriteFunction = ssize_t (*)(int fd, const void *data, size_t size);

    static void SetContactLookup(ContactLookup lookup);
    static void SetPrintFunction(PrintFunction print);
    static void SetWriteFunction(WriteFunction write);

    CRecvFaxStore() = default;
    ~CRecvFaxStore();
    CRecvFaxStore(const CRecvFaxStore &) = delete;
    CRecvFaxStore &operator=(const CRecvFaxStore &) = delete;

    // The folder a received fax goes to, ending in '/': the shared box's "FaxFiles/Public/Recv/"
    // when RECEIVER is "public" (exact), else the folder that the fax list will look in for it
    // (CFaxRecord::GetFilePath), so that the fax can be found and opened again: the account's
    // "FaxFiles/<account>/Recv/" for its own faxes without a PHONE.
    static QString ReceiveFolder(const QString &programFolder,
                                 const QString &account,
                                 const FAX_HEADER &header);
    // The pass phrase the fax document will open the file with: the shared box's for a file in
    // the shared box's folder, the account's for every other.
    static QString CipherKeyFor(const QString &faxPath, const QString &account);

    // One name of a folder or file built from what the server or the address book sent:
    // separators, ':', '*', '?', '"', '<', '>', '|' and control characters become '_', and an
    // empty name, "." or ".." becomes "unknow". Such a name cannot leave its folder.
    static QString SafeName(const QString &text);
    // The export folder of a fax, ending in '/'.
    static QString ExportDirectory(const RecvFaxOptions &options,
                                   const QString &account,
                                   const QString &cid,
                                   const QString &sender);
    // dir + "YYYYMMDDhhmmss_From_<cid or sender>_To_<receiver>.tif".
    static QString ExportName(const QString &dir, const FAX_HEADER &header);
    // Replaces the final `from` of name (its extension) by `to`; the rest stays.
    static QString ReplaceSuffix(const QString &name, const QString &from, const QString &to);

    // Header step: local times, the file name, STATUS 0 -> 11, the folder and the sidecar.
    // False when the fax is given up.
    //
    // Until the fax is stored its name is held by an empty fax file, and its sidecar is
    // written under "<name>.ffd.part"; the finishing step renames it into place last, once the
    // fax file is whole. A crash in between leaves no sidecar, so nothing that looks like a fax,
    // and RemoveLeftovers takes what is left at the next start.
    bool HeaderStep(FAX_HEADER *header, const QString &programFolder, const QString &account);
    // Opening step: the fax file is opened and the body buffer made. False: given up.
    bool OpeningStep(qsizetype bodySize);
    QByteArray &Body() { return m_body; }
    bool IsOpen() const { return m_fd >= 0; }
    // Finishing step: encrypt, write and close; the plain body is kept for the delivering
    // step. False when the fax file could not be written whole (the fax is then given up).
    bool FinishingStep(const QString &account, CFileCipher &cipher);
    // Delivering step, once the fax's row is stored: the export and the printout of the plain
    // body, which is then let go. A fax whose row could not be stored is given up instead and
    // comes again, so that it is exported and printed once.
    void DeliveringStep(const FAX_HEADER &header,
                        const QString &programFolder,
                        const QString &account);
    // The end of a fax of a header alone (no body): the sidecar is put in place, and only
    // then is the reserved fax file removed. False when the sidecar could not be placed (the
    // fax is then given up).
    bool SidecarOnlyStep();
    // Removes the files of the fax in hand (a fax given up or cut off) and resets.
    void GiveUp();
    // Forgets the fax in hand after it was stored.
    void Reset();

    QString SidecarPath() const { return m_sidecarPath; }
    QString FaxPath() const { return m_faxPath; }

    // Removes from one receive folder what unfinished receives left (a crash, a kill): their
    // unfinished sidecars and the fax files that never got a sidecar. Receives still running
    // (in this or another process), and faxes handed over into the outbox meanwhile, hold locks
    // on their files and are left alone. Returns the number of fax files removed.
    static int RemoveLeftovers(const QString &folder);
    // Run where the store is opened, before the first receive: narrows "FaxFiles" to its owner
    // and removes leftovers from every receive folder below it.
    static void OpenStore(const QString &programFolder);

    // The export and the printout of a plain body (steps 1 and 2 of the finishing step).
    static void Export(const QByteArray &body,
                       const FAX_HEADER &header,
                       const RecvFaxOptions &options,
                       const QString &account);
    static void Print(const QByteArray &body,
                      const QString &programFolder,
                      const RecvFaxOptions &options);

private:
    bool Reserve();
    bool CommitSidecar(int *error);
    void CloseFiles();

    QString m_folder;
    QString m_fileName;
    QString m_faxPath;
    QString m_sidecarPath;
    QByteArray m_body;
    int m_fd = -1;
    int m_reserveFd = -1; // holds the name (and its lock) until the fax is done
    int m_sidecarFd = -1; // the unfinished sidecar, locked
    bool m_sidecarPlaced = false;
};
