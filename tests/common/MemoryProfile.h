#pragma once

#include "common/ProfileStore.h"

#include <QMap>
#include <QVariant>

// A profile in memory for the tests: what was written, under which section and entry.
class MemoryProfile : public CProfileStore
{
public:
    QMap<QString, QVariant> values; // "section|entry" → value

    static QString Key(const QString &section, const QString &entry)
    {
        return section + u'|' + entry;
    }

    int GetProfileInt(const QString &section, const QString &entry, int defaultValue) override
    {
        const QVariant v = values.value(Key(section, entry));
        return v.typeId() == QMetaType::Int ? v.toInt() : defaultValue;
    }
    BOOL WriteProfileInt(const QString &section, const QString &entry, int value) override
    {
        values.insert(Key(section, entry), value);
        return TRUE;
    }
};
