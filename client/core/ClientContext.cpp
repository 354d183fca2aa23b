/*
 * Holds the single shared ClientContext and the locked access to its strings. Plain strings go
 * through Get and Put, which take m_lock themselves, while the two folders and the server list
 * lock it directly. std::mutex is not recursive, so code that already holds m_lock must not call
 * another locking method of the same object.
 */
#include "ClientContext.h"

#include "platform/kernel/ProgramFolder.h"

#include <QFileInfo>

// C++ guarantees that a local static is initialised once, even when several threads make the first
// call together.
ClientContext &ClientContext::Instance()
{
    static ClientContext context;
    return context;
}

// The reference to the member is read only under the lock: the returned copy is complete before
// the guard lets go.
QString ClientContext::Get(const QString &value) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return value;
}

void ClientContext::Put(QString &value, const QString &text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    value = text;
}

QString ClientContext::ProgramFolder() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // An empty string means not looked up yet. The member is mutable so that this const getter can
    // store the result, and the lock makes concurrent first calls agree on one value.
    if (m_programFolder.isEmpty())
        m_programFolder = ::DataFolder();
    return m_programFolder;
}

void ClientContext::SetProgramFolder(const QString &folder)
{
    Put(m_programFolder, WithTrailingSlash(folder));
}

QString ClientContext::InstallFolder() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The leading :: matters: without it the name would mean this method, which would call itself
    // and try to take m_lock a second time.
    if (m_installFolder.isEmpty())
        m_installFolder = ::InstallFolder();
    return m_installFolder;
}

void ClientContext::SetInstallFolder(const QString &folder)
{
    Put(m_installFolder, WithTrailingSlash(folder));
}

QString ClientContext::CurrentUserName() const
{
    return Get(m_userName);
}

void ClientContext::SetCurrentUserName(const QString &name)
{
    Put(m_userName, name);
}

QString ClientContext::CurrentPassword() const
{
    return Get(m_password);
}

void ClientContext::SetCurrentPassword(const QString &password)
{
    Put(m_password, password);
}

QString ClientContext::CurrentServerAddress() const
{
    return Get(m_serverAddress);
}

void ClientContext::SetCurrentServerAddress(const QString &address)
{
    Put(m_serverAddress, address);
}

QString ClientContext::ExtensionNumber() const
{
    return Get(m_extension);
}

void ClientContext::SetExtensionNumber(const QString &extension)
{
    Put(m_extension, extension);
}

QString ClientContext::ServerSoftwareVersion() const
{
    return Get(m_softwareVersion);
}

void ClientContext::SetServerSoftwareVersion(const QString &version)
{
    Put(m_softwareVersion, version);
}

QStringList ClientContext::BoundServerAddresses() const
{
    // Get and Put handle a QString only, so the list takes the lock here.
    std::lock_guard<std::mutex> guard(m_lock);
    return m_boundServers;
}

void ClientContext::SetBoundServerAddresses(const QStringList &addresses)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_boundServers = addresses;
}

QString ClientContext::ListenInServerAddress() const
{
    return Get(m_listenInServerAddress);
}

void ClientContext::SetListenInServerAddress(const QString &address)
{
    Put(m_listenInServerAddress, address);
}
