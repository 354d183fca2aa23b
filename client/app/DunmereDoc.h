#pragma once

#include <QString>

// The client's document: one number with a getter and a setter, and the main window's title.
class CDunmereDoc
{
public:
    int GetValue() const { return m_value; }
    void SetValue(int value) { m_value = value; }

    // "Administrator" (bit 0), else "Distributor" (bit 1), else "Normal User"; without bit 2
    // (may send) ",Receive Only" follows.
    static QString PermissionText(int permission);
    // "User:%s  Ext:%s  Permission:%s", two blanks between the fields.
    static QString Title(const QString &user, const QString &extension, int permission);

private:
    int m_value = 0;
};
