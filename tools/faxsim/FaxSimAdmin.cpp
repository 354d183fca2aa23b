// The administrator's upload of an update image: UPDATE_OS (the system part) and UPDATE_SW (the
// software part), each paced by "R" and accepted with RECV_OK. The client sends both parts
// unscrambled. With --upload-dir they are stored there as update_os.bin and update_sw.bin, and
// the image file they came from is rebuilt as SvrUpdate.img: the system part's length (LE
// 32-bit), then both parts scrambled again word by word (each whole 4-byte word of a part is
// byte-reversed and bit-inverted; a last 1-3 bytes stay).
#include "FaxSimUpload.h"

namespace {

QByteArray scrambled(QByteArray part)
{
    for (qsizetype i = 0; i + 4 <= part.size(); i += 4) {
        const char b0 = part[i], b1 = part[i + 1], b2 = part[i + 2], b3 = part[i + 3];
        part[i] = char(~b3);
        part[i + 1] = char(~b2);
        part[i + 2] = char(~b1);
        part[i + 3] = char(~b0);
    }
    return part;
}

} // namespace

void ServeAdmin(FaxSimSession &session)
{
    QByteArray os;
    QString message;
    while (session.nextMessage(&message)) {
        const QString action = FaxSimSession::tagValue(message, QStringLiteral("ACTION"));
        const bool isOs = action == QLatin1String("UPDATE_OS");
        if (!isOs && action != QLatin1String("UPDATE_SW"))
            continue;
        bool lengthOk = false, bufOk = false;
        const qint64 length
            = FaxSimSession::tagValue(message, QStringLiteral("FILELEN")).toLongLong(&lengthOk);
        const int bufSize
            = FaxSimSession::tagValue(message, QStringLiteral("BUFSIZE")).toInt(&bufOk);
        if (!lengthOk || !bufOk || length < 0 || length > kFaxSimMaxUpload || bufSize <= 0
            || bufSize > 65536) {
            session.send(QStringLiteral("<ERROR>Bad %1 request</ERROR>").arg(action));
            continue;
        }
        QByteArray part;
        if (!FaxSimReceivePaced(session, length, bufSize, &part))
            return;
        if (isOs) {
            os = part;
            FaxSimStoreUpload(session, QStringLiteral("update_os.bin"), part);
        } else {
            FaxSimStoreUpload(session, QStringLiteral("update_sw.bin"), part);
            QByteArray image(4, '\0');
            const quint32 osLength = quint32(os.size());
            for (int i = 0; i < 4; ++i)
                image[i] = char((osLength >> (8 * i)) & 0xFF);
            image += scrambled(os);
            image += scrambled(part);
            FaxSimStoreUpload(session, QStringLiteral("SvrUpdate.img"), image);
            os.clear();
        }
        if (!session.send(QStringLiteral("<FEEDBACK>RECV_OK</FEEDBACK>")))
            return;
    }
}
