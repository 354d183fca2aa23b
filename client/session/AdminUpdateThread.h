#pragma once

#include "LoginThread.h"

#include <QFile>
#include <QString>

#include <functional>

// The end of an upload of the update image: wParam 0 when the server took both parts, 1 when it
// refused one or the image could not be sent whole; lParam 0. Posted to the owner window.
constexpr UINT WM_UPGRADE_DONE = WM_USER + 808;

// Uploads a server update image on a connection of its own (service "ORVANE_ADMIN", port 3006
// plus the port offset). The image file is little-endian:
//   bytes 0-3    L, the length of the system part (unsigned 32-bit)
//   L bytes      the system part
//   the rest     the software part
// Both parts are stored word-scrambled: each whole 4-byte word of a part, counted from the
// part's start, is byte-reversed and bit-inverted (b0 b1 b2 b3 is stored as ~b3 ~b2 ~b1 ~b0);
// a last 1-3 bytes stay as they are. The server gets the parts unscrambled:
//   >> <ACTION>UPDATE_OS</ACTION><FILELEN>L</FILELEN><BUFSIZE>1200</BUFSIZE>
//   << R   >> block (raw) ... << <FEEDBACK>RECV_OK</FEEDBACK>
//   >> <ACTION>UPDATE_SW</ACTION><FILELEN>rest</FILELEN><BUFSIZE>1200</BUFSIZE>
//   << R   >> block (raw) ... << <FEEDBACK>RECV_OK</FEEDBACK>
// An image whose L is 0 sends the software part alone. <ERROR> ends the upload.
class CAdminUpdateThread : public CLoginThread
{
public:
    // The progress bar of the upgrade dialog. The thread calls it from its own thread, so the
    // dialog forwards the calls to its GUI thread; positions run from 0 to 100.
    using ProgressFn = std::function<void(int pos)>;

    CAdminUpdateThread();
    ~CAdminUpdateThread() override;

    void StartUpload();

    // Fills a block from the image file at its position, unscrambled. FALSE (nothing reported
    // as read) when the file gives fewer bytes.
    BOOL ReadImageBlock(unsigned char *buffer, DWORD length, DWORD *read);
    // Unscrambles (or scrambles: the transformation is its own inverse) the whole words of a
    // block, counted from its first byte; a last 1-3 bytes stay.
    static void TransformImageWords(unsigned char *buffer, DWORD length);

    static constexpr int kBlockSize = 1200;

    // Set by the creator before the start.
    QString m_strImagePath;
    ProgressFn m_pProgress;

    // 0 idle (or done), 1 sending the system part, 2 the software part. Read it once the
    // thread has ended.
    int GetStep() const { return m_nStep; }

protected:
    void OnRecv() override;
    void OnLogined() override;

    void OnServerMessage(const QString &message);

    int m_nStep = 0;
    DWORD m_dwTotalLen = 0;
    DWORD m_dwOsLen = 0;
    DWORD m_dwSwLen = 0;
    DWORD m_dwSendedLen = 0;
    QFile m_hImage;

private:
    void Announce(const char16_t *action, DWORD length);
    void SendNextBlock();
    // Closes the image and the connection and tells the owner how it ended.
    void Finish(WPARAM result);
};
