#pragma once

#include <QString>

// One remembered login of "login.dat": its three strings in their stored order.
class CLoginInfo
{
public:
    QString m_strUserName;
    QString m_strServerAddress;
    // The 128-digit stored form of the password; empty unless "remember password" was ticked.
    QString m_strPassword;

    bool operator==(const CLoginInfo &) const = default;
};
