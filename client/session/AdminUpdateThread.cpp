/*
 * Sends the update image as two runs of blocks, with the server setting the pace. StartUpload asks
 * for the login first and is entered again from OnLogined; it then reads the length word and
 * announces a part. From there the messages taken by OnRecv drive the upload: "R" leads to
 * SendNextBlock, RECV_OK to the next part or to Finish. m_dwSendedLen counts over both parts
 * together, so between blocks the file position is 4 + m_dwSendedLen.
 */
#include "AdminUpdateThread.h"

#include "common/LogFile.h"
#include "platform/text/Utf16Field.h"
#include "platform/text/WFormat.h"

#include <algorithm>
#include <climits>
#include <memory>

CAdminUpdateThread::CAdminUpdateThread()
{
    m_strServiceName = QStringLiteral("ORVANE_ADMIN");
    m_nPort = 3006;
    m_hOwnerWnd = 0;
}

CAdminUpdateThread::~CAdminUpdateThread()
{
    // The handlers use this object's members: stop the thread before they go.
    StopBeforeDestruction();
}

void CAdminUpdateThread::OnLogined()
{
    StartUpload();
}

void CAdminUpdateThread::TransformImageWords(unsigned char *buffer, DWORD length)
{
    for (DWORD i = 0; i + 4 <= length; i += 4) {
        unsigned char *w = buffer + i;
        // All four bytes are copied out first, because w[0] is overwritten before b0 is needed for
        // w[3]. The bytes 01 02 03 04 become FB FC FD FE.
        const unsigned char b0 = w[0], b1 = w[1], b2 = w[2], b3 = w[3];
        w[0] = static_cast<unsigned char>(~b3);
        w[1] = static_cast<unsigned char>(~b2);
        w[2] = static_cast<unsigned char>(~b1);
        w[3] = static_cast<unsigned char>(~b0);
    }
}

BOOL CAdminUpdateThread::ReadImageBlock(unsigned char *buffer, DWORD length, DWORD *read)
{
    if (!buffer || !read || !m_hImage.isOpen())
        return FALSE;
    DWORD done = 0;
    // A read may give fewer bytes than asked, so it is repeated until the block is full. End of
    // file (0) and an error (-1) both fail, and then *read keeps its old value.
    while (done < length) {
        const qint64 n = m_hImage.read(reinterpret_cast<char *>(buffer) + done, length - done);
        if (n <= 0)
            return FALSE;
        done += DWORD(n);
    }
    // Words are counted from the start of the buffer, so a block has to begin a multiple of 4
    // bytes into its part. kBlockSize is 300 whole words, which leaves an odd tail to a part's
    // last block only.
    TransformImageWords(buffer, length);
    *read = length;
    return TRUE;
}

void CAdminUpdateThread::Announce(const char16_t *action, DWORD length)
{
    m_objPeer.SendLine(wformat(u"<ACTION>%s</ACTION><FILELEN>%d</FILELEN><BUFSIZE>%d</BUFSIZE>",
                               action,
                               int(length),
                               kBlockSize));
}

void CAdminUpdateThread::Finish(WPARAM result)
{
    m_hImage.close();
    m_dwTotalLen = m_dwOsLen = m_dwSwLen = m_dwSendedLen = 0;
    m_objPeer.Close();
    // Step 0 makes OnServerMessage ignore whatever still arrives after the end.
    m_nStep = 0;
    PostMsg(WM_UPGRADE_DONE, result, LPARAM(0));
}

void CAdminUpdateThread::StartUpload()
{
    if (m_nState < 2) {
        m_nStep = 0;
        Login();
        return;
    }
    // A second call during an upload must not reopen the file and reset the counters.
    if (m_nStep > 0)
        return;
    m_hImage.close();
    m_hImage.setFileName(m_strImagePath);
    if (!m_hImage.open(QIODevice::ReadOnly)) {
        WriteLog(nullptr,
                 u"CAdminUpdateThread::StartUpload() open image failed: %s\r\n",
                 m_strImagePath);
        m_objPeer.Close();
        return;
    }
    m_dwSendedLen = 0;
    const qint64 size = m_hImage.size();
    unsigned char word[4];
    // A length word that claims more than the file holds would announce bytes that never come
    // and leave both sides waiting; FILELEN travels as a signed 32-bit number.
    if (size <= 4 || size - 4 > INT_MAX || m_hImage.read(reinterpret_cast<char *>(word), 4) != 4
        || ReadLE32(word) > uint64_t(size - 4)) {
        WriteLog(nullptr, u"CAdminUpdateThread::StartUpload() bad image: %s\r\n", m_strImagePath);
        Finish(1);
        return;
    }
    // In a file of 1004 bytes, 1000 are to be sent; a length word of 600 splits them into 600 and
    // 400.
    m_dwTotalLen = DWORD(size - 4);
    m_dwOsLen = ReadLE32(word);
    m_dwSwLen = m_dwTotalLen - m_dwOsLen;
    if (m_dwOsLen > 0) {
        Announce(u"UPDATE_OS", m_dwOsLen);
        m_nStep = 1;
    } else {
        Announce(u"UPDATE_SW", m_dwSwLen);
        m_nStep = 2;
    }
}

void CAdminUpdateThread::OnRecv()
{
    QString message;
    // OnServerMessage can end in Finish, which closes the connection, so the state is tested again
    // before each read.
    while (m_objPeer.GetState() >= CNetSocket::STATE_CONNECTED && m_objPeer.ReadString(message))
        OnServerMessage(message);
}

void CAdminUpdateThread::SendNextBlock()
{
    // This also returns when the total is 0, which keeps the percentage below from dividing by
    // zero.
    if (m_dwSendedLen >= m_dwTotalLen)
        return;
    DWORD left = 0;
    // Step 1 stops at the end of the system part, so no block spans both parts: 3000 bytes go out
    // as 1200, 1200 and 600.
    if (m_nStep == 1)
        left = m_dwOsLen > m_dwSendedLen ? m_dwOsLen - m_dwSendedLen : 0;
    else
        left = m_dwTotalLen - m_dwSendedLen;
    if (left == 0)
        return;
    const DWORD length = std::min<DWORD>(kBlockSize, left);
    auto block = std::make_unique<unsigned char[]>(length);
    std::fill(block.get(), block.get() + length, 0);
    DWORD read = 0;
    if (!ReadImageBlock(block.get(), length, &read)) {
        // The image shrank under us: the server would wait for bytes that never come.
        WriteLog(nullptr, u"CAdminUpdateThread::OnRecv() read image failed\r\n");
        Finish(1);
        return;
    }
    m_objPeer.Send(block.get(), int(read));
    m_dwSendedLen += read;
    // The product is taken in 64 bits, since 32 bits would overflow from about 43 million bytes
    // sent.
    if (m_pProgress)
        m_pProgress(int(uint64_t(m_dwSendedLen) * 100 / m_dwTotalLen));
}

void CAdminUpdateThread::OnServerMessage(const QString &message)
{
    if (m_nStep == 0)
        return;
    if (message == u"R") {
        SendNextBlock();
        return;
    }
    if (GetValue(message, QStringLiteral("FEEDBACK")) == u"RECV_OK") {
        if (m_nStep == 1) {
            // The software part starts right after the system part, whatever the server took.
            m_dwSendedLen = m_dwOsLen;
            // The 4 skips the length word: after a system part of 600 bytes the software part
            // starts at offset 604.
            m_hImage.seek(4 + qint64(m_dwOsLen));
            Announce(u"UPDATE_SW", m_dwSwLen);
            m_nStep = 2;
        } else {
            Finish(0);
        }
        return;
    }
    if (!GetValue(message, QStringLiteral("ERROR")).isEmpty())
        Finish(1);
}
