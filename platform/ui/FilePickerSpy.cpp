/*
 * Plays the user's part in tests: the constructor installs handlers for both pickers, which log
 * each request and take the next queued answer, and the destructor removes them. One mutex guards
 * logs and scripts, so a test may queue or read from another thread than the one that picks.
 */
#include "FilePickerSpy.h"

CFilePickerSpy::CFilePickerSpy()
{
    SetFilePickerHandler([this](const FileDialogRequest &request) {
        QMutexLocker locker(&m_lock);
        m_fileRequests.push_back(request);
        // The request is already logged by now, so a cancelled dialog shows up in FileRequests
        // too.
        if (m_files.empty())
            return QStringList();
        QStringList answer = m_files.front();
        m_files.pop_front();
        return answer;
    });
    SetFolderPickerHandler([this](HWND owner, const QString &title, const QString &start) {
        QMutexLocker locker(&m_lock);
        m_folderRequests.push_back({owner, title, start});
        if (m_folders.empty())
            return QString();
        QString answer = m_folders.front();
        m_folders.pop_front();
        return answer;
    });
}

CFilePickerSpy::~CFilePickerSpy()
{
    // The handlers hold this, so they must go before the members do. A handler installed before
    // the spy is not brought back.
    SetFilePickerHandler({});
    SetFolderPickerHandler({});
}

void CFilePickerSpy::QueueFiles(const QStringList &paths)
{
    QMutexLocker locker(&m_lock);
    m_files.push_back(paths);
}

void CFilePickerSpy::QueueFolder(const QString &folder)
{
    QMutexLocker locker(&m_lock);
    m_folders.push_back(folder);
}

std::vector<FileDialogRequest> CFilePickerSpy::FileRequests() const
{
    QMutexLocker locker(&m_lock);
    return m_fileRequests;
}

std::vector<CFilePickerSpy::FolderRequest> CFilePickerSpy::FolderRequests() const
{
    QMutexLocker locker(&m_lock);
    return m_folderRequests;
}
