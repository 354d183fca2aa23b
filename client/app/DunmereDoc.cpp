#include "DunmereDoc.h"

QString CDunmereDoc::PermissionText(int permission)
{
    QString text = (permission & 1)   ? QStringLiteral("Administrator")
                   : (permission & 2) ? QStringLiteral("Distributor")
                                      : QStringLiteral("Normal User");
    if (!(permission & 4))
        text += QStringLiteral(",Receive Only");
    return text;
}

QString CDunmereDoc::Title(const QString &user, const QString &extension, int permission)
{
    return QStringLiteral("User:%1  Ext:%2  Permission:%3")
        .arg(user, extension, PermissionText(permission));
}
