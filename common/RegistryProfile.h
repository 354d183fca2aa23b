#pragma once

#include "common/ProfileStore.h"

// The application profile in the per-user registry: a section is the key
// "Software\<registry key>\<profile name>\<section>" and an integer is a DWORD value.
class CRegistryProfile : public CProfileStore
{
public:
    CRegistryProfile(const QString &registryKey, const QString &profileName);

    QString SectionKey(const QString &section) const;
    int GetProfileInt(const QString &section, const QString &entry, int defaultValue) override;
    BOOL WriteProfileInt(const QString &section, const QString &entry, int value) override;
};
