#pragma once

#include "platform/base/WinTypes.h"

#include <QString>

// The application's profile as the panes and toolbars see it: integers under a section and an
// entry name, with the application's registry key and profile name. The program installs the
// store it keeps its settings in (SetAppProfile; CRegistryProfile for the registry); the
// controls only read and write through it.
class CProfileStore
{
public:
    virtual ~CProfileStore() = default;

    // The stored integer, or defaultValue when the entry is absent or not an integer.
    virtual int GetProfileInt(const QString &section, const QString &entry, int defaultValue) = 0;
    virtual BOOL WriteProfileInt(const QString &section, const QString &entry, int value) = 0;

    // The application's registry key ("Software\<key>\<profile>") and profile name.
    QString RegistryKey() const { return m_registryKey; }
    QString ProfileName() const { return m_profileName; }
    void SetNames(const QString &registryKey, const QString &profileName)
    {
        m_registryKey = registryKey;
        m_profileName = profileName;
    }

private:
    QString m_registryKey;
    QString m_profileName;
};

// The process's profile; null until the program installs one (the controls then neither
// load nor save their state). The caller keeps ownership.
CProfileStore *AppProfile();
void SetAppProfile(CProfileStore *store);
