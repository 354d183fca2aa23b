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

    // A user's saved login is the record of that user nearest the end of the list; a file of
    // an older version may hold several. That one record is what the dialog shows, what an
    // offline login checks and what a login saves over.
    //
    // After a successful login: the server moves to the head of the server list; the user's
    // saved record (its duplicates go) takes the server (when not empty) and the stored password
    // (or an empty one when not remembered) and moves to the head.
    void Remember(const QString &server,
                  const QString &user,
                  const QString &storedPassword,
                  bool rememberPassword);
    // The saved login of a user. FALSE when none.
    BOOL FindSavedLogin(const QString &user, CLoginInfo *info) const;
    void ClearServers() { m_servers.clear(); }
    void ClearLogins() { m_logins.clear(); }

    // For the administrator's account dialogs: every record of `user` with a stored password
    // takes `storedPassword` (so that no stale copy stays behind whichever record is read), and
    // the file is written back. Nothing is written without such a record. TRUE when the file was
    // updated.
    static BOOL UpdateLoginFile(const QString &path,
                                const QString &user,
                                const QString &storedPassword);

    QByteArray Serialize() const;
    BOOL Deserialize(const QByteArray &bytes);

private:
    QStringList m_servers;
    QList<CLoginInfo> m_logins;
};
