#pragma once

#include "platform/ui/FilePicker.h"
#include "platform/ui/FolderPicker.h"

#include <QMutex>

#include <deque>
#include <vector>

// The test double of the file and folder pickers: installed for its lifetime, it records every
// request and answers from a script; an empty script answers "cancelled".
class CFilePickerSpy
{
public:
    struct FolderRequest
    {
        HWND owner;
        QString title;
        QString startFolder;
    };

    CFilePickerSpy();
    ~CFilePickerSpy();
    CFilePickerSpy(const CFilePickerSpy &) = delete;
    CFilePickerSpy &operator=(const CFilePickerSpy &) = delete;

    void QueueFiles(const QStringList &paths);
    void QueueFolder(const QString &folder);
    std::vector<FileDialogRequest> FileRequests() const;
    std::vector<FolderRequest> FolderRequests() const;

private:
    mutable QMutex m_lock;
    std::vector<FileDialogRequest> m_fileRequests;
    std::vector<FolderRequest> m_folderRequests;
    std::deque<QStringList> m_files;
    std::deque<QString> m_folders;
};
