/*
 * Holds the remembered servers and logins in memory and turns them into archive bytes and back.
 * Load empties both lists and passes the file's bytes to Deserialize; Save writes what Serialize
 * builds, so those two must walk the same order of counts, tags and strings. Remember puts entries
 * at the head, yet it and FindSavedLogin both search from the tail, which makes them agree on the
 * record that counts when a user has several.
 */
#include "LoginHistory.h"

#include "platform/archive/ObjectArchive.h"
#include "platform/kernel/OwnerOnly.h"

#include <QFile>

namespace {

// Name and schema are written before each login and expected again on reading, so the writer and
// the reader have to change together.
constexpr char kClassName[] = "CLoginInfo";
constexpr uint16_t kSchema = 1;
// Far beyond any real history; a count above it marks a damaged file.
constexpr uint32_t kMaxEntries = 10000;

} // namespace

QByteArray CLoginHistory::Serialize() const
{
    CObjectArchiveWriter out;
    out.WriteCount(uint32_t(m_servers.size()));
    for (const QString &s : m_servers)
        out.WriteString(s);
    out.WriteCount(uint32_t(m_logins.size()));
    for (const CLoginInfo &info : m_logins) {
        out.WriteObjectTag(kClassName, kSchema);
        out.WriteString(info.m_strUserName);
        out.WriteString(info.m_strServerAddress);
        out.WriteString(info.m_strPassword);
    }
    return out.Data();
}

BOOL CLoginHistory::Deserialize(const QByteArray &bytes)
{
    m_servers.clear();
    m_logins.clear();
    CObjectArchiveReader in(bytes);
    // Filled first and copied to the members only after the last login was read, so a failure
    // halfway never leaves servers without their logins.
    QStringList servers;
    QList<CLoginInfo> logins;
    uint32_t count = 0;
    if (!in.ReadCount(&count) || count > kMaxEntries)
        return FALSE;
    for (uint32_t i = 0; i < count; ++i) {
        QString s;
        if (!in.ReadString(&s))
            return FALSE;
        servers.append(s);
    }
    if (!in.ReadCount(&count) || count > kMaxEntries)
        return FALSE;
    for (uint32_t i = 0; i < count; ++i) {
        CLoginInfo info;
        if (!in.ReadObjectTag(kClassName, kSchema) || !in.ReadString(&info.m_strUserName)
            || !in.ReadString(&info.m_strServerAddress) || !in.ReadString(&info.m_strPassword))
            return FALSE;
        logins.append(info);
    }
    m_servers = servers;
    m_logins = logins;
    return TRUE;
}

BOOL CLoginHistory::Load(const QString &path)
{
    m_servers.clear();
    m_logins.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return FALSE;
    // The whole history is a few hundred bytes; a huge file is not one.
    if (f.size() > 16 * 1024 * 1024)
        return FALSE;
    return Deserialize(f.readAll());
}

BOOL CLoginHistory::Save(const QString &path) const
{
    // The stored password form is all a login needs: the file is the user's alone.
    return WriteOwnerOnlyFile(path, Serialize()) ? TRUE : FALSE;
}

void CLoginHistory::Remember(const QString &server,
                             const QString &user,
                             const QString &storedPassword,
                             bool rememberPassword)
{
    if (!server.isEmpty()) {
        // Removing before prepending keeps an address listed once: A, B, C becomes C, A, B when C
        // is remembered.
        m_servers.removeAll(server);
        m_servers.prepend(server);
    }
    if (user.isEmpty())
        return;
    CLoginInfo record;
    bool found = false;
    // From the end towards the head: the first match is the saved login and survives.
    for (qsizetype i = m_logins.size() - 1; i >= 0; --i) {
        if (m_logins[i].m_strUserName == user) {
            // Counting down keeps i valid, since takeAt shifts only entries already visited. With
            // ann1, bob, ann2 the loop keeps ann2, drops ann1, and the list ends as ann2, bob.
            const CLoginInfo taken = m_logins.takeAt(i);
            if (!found)
                record = taken;
            found = true;
        }
    }
    if (!found)
        record.m_strUserName = user;
    // An empty server leaves a found record's address as it was.
    if (!server.isEmpty() || !found)
        record.m_strServerAddress = server;
    // Logging in without "remember" also wipes a password saved earlier, so an offline login then
    // finds none.
    record.m_strPassword = rememberPassword ? storedPassword : QString();
    m_logins.prepend(record);
}

BOOL CLoginHistory::FindSavedLogin(const QString &user, CLoginInfo *info) const
{
    for (qsizetype i = m_logins.size() - 1; i >= 0; --i) {
        if (m_logins[i].m_strUserName == user) {
            *info = m_logins[i];
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CLoginHistory::UpdateLoginFile(const QString &path,
                                    const QString &user,
                                    const QString &storedPassword)
{
    CLoginHistory history;
    if (!history.Load(path))
        return FALSE;
    bool changed = false;
    for (CLoginInfo &l : history.m_logins) {
        // A record without a password stays without one: its user did not ask for it to be
        // remembered.
        if (l.m_strUserName == user && !l.m_strPassword.isEmpty()) {
            l.m_strPassword = storedPassword;
            changed = true;
        }
    }
    // FALSE covers an unreadable file, no matching record and a failed write alike.
    return changed ? history.Save(path) : FALSE;
}
