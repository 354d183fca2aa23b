/*
 * Reads product values from the machine registry and matches file extensions against the list;
 * outputs are assigned only on success.
 */
#include "ProductConfig.h"

#include "platform/settings/Registry.h"

bool CProductConfig::ReadAppPath(QString *folder)
{
    QString value;
    if (!RegReadString(RegistryHive::LocalMachine, Key, u"APP_PATH", &value))
        return false;
    // Measured before the '/' is added, so the result can be one character longer than AppPathMax.
    if (value.isEmpty() || value.size() > AppPathMax)
        return false;
    if (value.endsWith(u'\\'))
        value.chop(1);
    if (!value.endsWith(u'/'))
        value += u'/';
    *folder = value;
    return true;
}

bool CProductConfig::ReadSupportList(QString *list)
{
    QString value;
    if (!RegReadString(RegistryHive::LocalMachine, Key, u"SupportList", &value))
        return false;
    if (value.size() > SupportListMax)
        return false;
    *list = value;
    return true;
}

bool CProductConfig::IsSupportedExtension(const QString &supportList, const QString &extension)
{
    if (extension.isEmpty() || extension.size() > 4)
        return false;
    // The bars force a whole match: "do" is not found in "|doc|".
    return supportList.contains(u'|' + extension.toLower() + u'|');
}
