#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh folder for one test case, removed when the case ends. Used as the program folder
// (ends in '/', as the program folder does) or as a scratch area.
class TempFolder
{
public:
    TempFolder();

    bool isValid() const { return m_dir.isValid(); }
    // The folder with a trailing '/'.
    QString path() const;
    // path() + name.
    QString file(const QString &name) const;
    // Writes bytes to path() + name, creating folders on the way.
    bool write(const QString &name, const QByteArray &bytes) const;
    QByteArray read(const QString &name) const;

private:
    QTemporaryDir m_dir;
};

// The folder of test fixtures (tests/data), with a trailing '/'.
QString TestDataFolder();
// The program folder the build lays out (build/bin), with a trailing '/'.
QString BuildBinFolder();
// The folder of the client and the viewer that honour the scripted-run hooks (build/scripted),
// with a trailing '/'.
QString ScriptedBinFolder();
