#pragma once

#include "signatures/SignDlgController.h"
#include "signatures/SignLibrary.h"

#include <QImage>

#include <deque>
#include <optional>
#include <vector>

// The user of the signature library dialog, scripted: each password question takes the next
// answer (nullopt: Cancel); an empty script cancels.
class FakeSignDlgUi : public ISignDlgUi
{
public:
    struct Answer
    {
        std::optional<QString> password;
        bool save = false;
    };

    bool AskPassword(bool showSave, QString &password, bool &savePassword) override
    {
        m_showSave.push_back(showSave);
        if (m_passwords.empty() || !m_passwords.front().password) {
            if (!m_passwords.empty())
                m_passwords.pop_front();
            return false;
        }
        password = *m_passwords.front().password;
        savePassword = m_passwords.front().save;
        m_passwords.pop_front();
        return true;
    }
    bool AskNewPassword(QString &password) override
    {
        if (m_newPasswords.empty())
            return false;
        password = m_newPasswords.front();
        m_newPasswords.pop_front();
        return true;
    }
    bool Scan(CxImage &) override { return false; }
    void Sleep(int milliseconds) override { m_sleeps.push_back(milliseconds); }

    std::deque<Answer> m_passwords;
    std::deque<QString> m_newPasswords;
    std::vector<bool> m_showSave; // one per password question
    std::vector<int> m_sleeps;
};

// A library of pictures of the given widths (20 high) for an account, written under key
// CalMD5(password + account).
inline void WriteLibrary(const QString &moduleFolder,
                         const QString &account,
                         const QString &password,
                         std::initializer_list<int> widths)
{
    CSignLibrary lib;
    lib.m_moduleFolder = moduleFolder;
    lib.m_strUserName = account;
    lib.m_strKey = CSignDlgController::CalMD5(password + account);
    for (int w : widths) {
        QImage image(w, 20, QImage::Format_RGB32);
        image.fill(Qt::black);
        auto item = std::make_unique<CSignItem>();
        item->m_image.CreateFromHANDLE(image);
        lib.m_signList.push_back(std::move(item));
    }
    lib.SaveSignList();
}

// The widths of the pictures in an account's library file under a password; empty when it
// does not open.
inline std::vector<int> LibraryWidths(const QString &moduleFolder,
                                      const QString &account,
                                      const QString &password)
{
    CSignLibrary lib;
    lib.m_moduleFolder = moduleFolder;
    lib.m_strUserName = account;
    lib.m_strKey = CSignDlgController::CalMD5(password + account);
    std::vector<int> widths;
    if (lib.LoadSignList())
        for (const auto &item : lib.m_signList)
            widths.push_back(item->m_image.GetWidth());
    return widths;
}
