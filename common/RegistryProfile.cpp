/*
 * Keeps profile integers as DWORD values in the current user's registry, building the key from the
 * stored names at each read or write, so a later SetNames redirects both.
 */
#include "common/RegistryProfile.h"

#include "platform/settings/Registry.h"

CRegistryProfile::CRegistryProfile(const QString &registryKey, const QString &profileName)
{
    SetNames(registryKey, profileName);
}

QString CRegistryProfile::SectionKey(const QString &section) const
{
    return QStringLiteral("Software\\%1\\%2\\%3").arg(RegistryKey(), ProfileName(), section);
}

int CRegistryProfile::GetProfileInt(const QString &section, const QString &entry, int defaultValue)
{
    DWORD value = 0;
    if (!RegReadDword(RegistryHive::CurrentUser, SectionKey(section), entry, &value))
        return defaultValue;
    // Negative numbers survive the round trip: -1 is stored as 0xFFFFFFFF.
    return int(value);
}

BOOL CRegistryProfile::WriteProfileInt(const QString &section, const QString &entry, int value)
{
    return RegWriteDword(RegistryHive::CurrentUser, SectionKey(section), entry, DWORD(value))
               ? TRUE
               : FALSE;
}
