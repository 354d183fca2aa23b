// A class or free function of the program folder is defined once in it: the programs and the
// libraries they load share the platform modules through libOrvanePlatform instead of
// carrying copies of their own, whose process-wide registries (threads, windows, the message
// endpoint) would then exist twice in one process, or be taken from whichever copy the
// dynamic linker found first; and two programs that are separate processes still name
// different classes differently, so that tests and tools may link them together. The
// root-owned renderer and backend keep their copies private (local symbols).

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>

namespace {

bool IsElf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
           && file.read(4)
                  == QByteArray("\x7f"
                                "ELF");
}

// The members of classes (and namespaces) and the free functions that a binary defines for
// others to link: strong global definitions, demangled. Inline functions, templates and vtables
// of classes without a key function are weak (W, V, u) and may be in several binaries by design.
// A free function shows with its parameters; C symbols (main, the linker's own) have none.
QSet<QString> StrongMembers(const QString &path)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-C"), QStringLiteral("--defined-only"), path});
    EXPECT_TRUE(nm.waitForFinished(60000)) << path.toStdString();
    QSet<QString> names;
    const QList<QByteArray> lines = nm.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        // "<address> <type> <name>"
        const int first = line.indexOf(' ');
        if (first < 0 || first + 3 > line.size())
            continue;
        const char type = line.at(first + 1);
        if (!QByteArray("TDBRG").contains(type))
            continue;
        const QString name = QString::fromUtf8(line.mid(first + 3));
        if ((name.contains(QLatin1String("::")) || name.contains(QLatin1Char('(')))
            && !name.startsWith(QLatin1String("std::")))
            names.insert(name);
    }
    return names;
}

// The strong members of each binary (by file name) of a folder.
QMap<QString, QSet<QString>> MembersOfBinaries(const QDir &folder)
{
    QMap<QString, QSet<QString>> members;
    const QStringList files = folder.entryList(QDir::Files);
    for (const QString &file : files) {
        const QString path = folder.filePath(file);
        if (IsElf(path))
            members.insert(file, StrongMembers(path));
    }
    return members;
}

TEST(OneCopy, NoMemberIsDefinedTwiceInAProcess)
{
    // Any of the libraries may be loaded together, and each with any program: a member may be
    // in one library, or in programs only (each program is a process of its own).
    const QDir folder(BuildBinFolder());
    QMap<QString, QStringList> inLibraries;
    QMap<QString, QStringList> inPrograms;
    const QMap<QString, QSet<QString>> binaries = MembersOfBinaries(folder);
    for (auto it = binaries.cbegin(); it != binaries.cend(); ++it) {
        auto &definedIn = it.key().endsWith(QLatin1String(".so")) ? inLibraries : inPrograms;
        for (const QString &name : it.value())
            definedIn[name] << it.key();
    }
    // The check looks where copies would be: the programs and their libraries are there.
    ASSERT_TRUE(folder.exists(QStringLiteral("libOrvanePlatform.so")));
    ASSERT_GT(binaries.size(), 10);
    EXPECT_FALSE(inLibraries.value(QStringLiteral("CWinThread::CWinThread()")).isEmpty());

    QStringList twice;
    for (auto it = inLibraries.cbegin(); it != inLibraries.cend(); ++it) {
        const QStringList programs = inPrograms.value(it.key());
        if (it.value().size() > 1 || !programs.isEmpty())
            twice << it.key() + QLatin1String(": ")
                         + (it.value() + programs).join(QLatin1String(", "));
    }
    EXPECT_TRUE(twice.isEmpty()) << twice.size() << " defined more than once:\n"
                                 << twice.mid(0, 40).join(QLatin1Char('\n')).toStdString();
}

TEST(OneCopy, NoClassIsDefinedInTwoBinariesOfTheProgramFolder)
{
    // The program folder as the install lays it out, programs and libraries alike.
    TempFolder root;
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(ORVANE_CMAKE_COMMAND),
                  {QStringLiteral("--install"),
                   QStringLiteral(ORVANE_BUILD_DIR),
                   QStringLiteral("--prefix"),
                   root.file(QStringLiteral("usr"))});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    const QDir folder(root.file(QStringLiteral("usr/lib/orvane")));
    QMap<QString, QSet<QString>> binaries = MembersOfBinaries(folder);
    const char *const expected[] = {"Dunmere",
                                    "Lintrel",
                                    "Kelmark",
                                    "Pemrith",
                                    "libOrvanePlatform.so",
                                    "libContacts.so",
                                    "libVessik.so",
                                    "libBrantis.so",
                                    "orvane-backend"};
    for (const char *file : expected)
        ASSERT_TRUE(binaries.contains(QLatin1String(file))) << file;
    // Kelmark64 is Kelmark under its second name: one build serves both.
    binaries.remove(QStringLiteral("Kelmark64"));

    QMap<QString, QStringList> definedIn;
    for (auto it = binaries.cbegin(); it != binaries.cend(); ++it) {
        for (const QString &name : it.value())
            definedIn[name] << it.key();
    }
    // The scan sees the platform's members and free functions. The self-contained renderer and
    // backend carry copies of some, local ones: a global copy would show as a second definition.
    EXPECT_FALSE(definedIn.value(QStringLiteral("CWinThread::CWinThread()")).isEmpty());
    // Found by its name, whatever its parameters are spelled as.
    QStringList sidecarIn;
    for (auto it = definedIn.cbegin(); it != definedIn.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("MakeFaxSidecar(")))
            sidecarIn << it.value();
    }
    sidecarIn.removeDuplicates();
    EXPECT_EQ(sidecarIn, QStringList{QStringLiteral("libOrvanePlatform.so")});
    QStringList twice;
    for (auto it = definedIn.cbegin(); it != definedIn.cend(); ++it) {
        if (it.value().size() > 1)
            twice << it.key() + QLatin1String(": ") + it.value().join(QLatin1String(", "));
    }
    EXPECT_TRUE(twice.isEmpty()) << twice.size() << " defined in more than one binary:\n"
                                 << twice.mid(0, 40).join(QLatin1Char('\n')).toStdString();
}

} // namespace
