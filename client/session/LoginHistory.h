#pragma once

#include "LoginInfo.h"
#include "platform/base/WinTypes.h"

#include <QList>
#include <QStringList>

// The remembered server addresses and logins of "login.dat", most recent first.
//
// The file is a class-library archive holding the server list (a string list) and then the
// login list (an object list of class "CLoginInfo", schema 1), with no header of its own.
class CLoginHistory
{
public:
    // Reads the file. A file that is missing or damaged in any way loads nothing: FALSE, and
    // both lists stay empty.
    BOOL Load(const QString &path);
    // Writes both lists anew (through a temporary file, so that a failed write keeps the old).
    BOOL Save(const QString &path) const;

    const QStringList &Servers() const { return m_servers; }
    const QList<CLoginInfo> &Logins() const { return m_logins; }

    // After a successful login: the server moves to the head of the server list; the user's
    // record (the one nearest the head survives, the others go) takes the server and the stored
    // password (or an empty one when not remembered) and moves to the head.
    void Remember(const QString &server,
                  const QString &user,
                  const QString &storedPassword,
                  bool rememberPassword);
    // The saved login of a user: the record nearest the end of the list. FALSE when none.
    BOOL FindSavedLogin(const QString &user, CLoginInfo *info) const;
    // The record of the user nearest the head, for checking an offline login. FALSE when none.
    BOOL FindLatestLogin(const QString &user, CLoginInfo *info) const;
    void ClearServers() { m_servers.clear(); }
    void ClearLogins() { m_logins.clear(); }

    // For the administrator's account dialogs: the first record of `user` with a stored password
    // takes `storedPassword`, and the file is written back. Nothing is written without such a
    // record. TRUE when the file was updated.
    static BOOL UpdateLoginFile(const QString &path,
                                const QString &user,
                                const QString &storedPassword);

    QByteArray Serialize() const;
    BOOL Deserialize(const QByteArray &bytes);

private:
    QStringList m_servers;
    QList<CLoginInfo> m_logins;
};
