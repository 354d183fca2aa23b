#include "DunmereDoc.h"

#include <QCoreApplication>

QString CDunmereDoc::PermissionText(int permission)
{
    QString text = (permission & 1)   ? QCoreApplication::translate("CDunmereDoc", "Administrator")
                   : (permission & 2) ? QCoreApplication::translate("CDunmereDoc", "Distributor")
                                      : QCoreApplication::translate("CDunmereDoc", "Normal User");
    if (!(permission & 4))
        text += QCoreApplication::translate("CDunmereDoc", ",Receive Only");
    return text;
}

QString CDunmereDoc::Title(const QString &user, const QString &extension, int permission)
{
    return QCoreApplication::translate("CDunmereDoc", "User:%1  Ext:%2  Permission:%3")
        .arg(user, extension, PermissionText(permission));
}
