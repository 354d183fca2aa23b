#pragma once

#include <QString>

// Loads a program's tables in one language for the life of the scope and sets the
// user-interface language the libraries (Contacts, Vessik) read theirs by; back to 1033 after.
class LanguageScope
{
public:
    LanguageScope(const QString &programFolder, const QString &program, int lcid);
    ~LanguageScope();
    LanguageScope(const LanguageScope &) = delete;
    LanguageScope &operator=(const LanguageScope &) = delete;

    bool Loaded() const { return m_loaded; }

private:
    QString m_folder;
    QString m_program;
    bool m_loaded;
};
