// Where a program writes: ORVANE_HOME, else an install folder the account owns and may write,
// else the account's own folder under XDG_DATA_HOME or the home folder.

#include "platform/kernel/ProgramFolder.h"

#include "tests/support/OtherAccount.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(ProgramFolder, DataFolderFollowsTheAccountsRights)
{
    TempFolder owned;
    ASSERT_TRUE(owned.isValid());
    ASSERT_TRUE(QDir().mkpath(owned.file(u"readonly"_qs)));
    ::chmod(QFile::encodeName(owned.file(u"readonly"_qs)).constData(), 0555);
    const QString readOnly = owned.file(u"readonly/"_qs);
    const bool root = ::geteuid() == 0;

    const struct
    {
        QString install, orvaneHome, xdgDataHome, home, expected;
    } cases[] = {
        // ORVANE_HOME wins, with its '/' added.
        {owned.path(), u"/srv/fax"_qs, u"/x"_qs, u"/home/a"_qs, u"/srv/fax/"_qs},
        // A folder of the account's own that it may write: a build tree or a user's copy.
        {owned.path(), {}, u"/x"_qs, u"/home/a"_qs, owned.path()},
        // A folder that is not there, or is the package manager's: the account's own folder.
        {u"/nonexistent/orvane/"_qs, {}, u"/x/data"_qs, u"/home/a"_qs, u"/x/data/orvane/"_qs},
        {u"/usr/lib/orvane/"_qs, {}, {}, u"/home/a"_qs, u"/home/a/.local/share/orvane/"_qs},
        // A relative XDG_DATA_HOME counts as unset.
        {u"/nonexistent/"_qs, {}, u"data"_qs, u"/home/a/"_qs, u"/home/a/.local/share/orvane/"_qs},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DataFolderFor(c.install, c.orvaneHome, c.xdgDataHome, c.home), c.expected)
            << c.install.toStdString();
    // A folder without write permission (root may write anyway).
    if (!root) {
        EXPECT_EQ(DataFolderFor(readOnly, {}, u"/x"_qs, u"/h"_qs), u"/x/orvane/"_qs);
    }
    ::chmod(QFile::encodeName(owned.file(u"readonly"_qs)).constData(), 0755);

    // A folder another account owns, though this one may write it.
    if (CanActAsOtherAccount()) {
        ASSERT_EQ(::chmod(QFile::encodeName(owned.path()).constData(), 0777), 0);
        const QByteArray native = QFile::encodeName(owned.path());
        EXPECT_TRUE(AsOtherAccount([native] {
            return DataFolderFor(QFile::decodeName(native), {}, u"/x"_qs, u"/h"_qs)
                   == u"/x/orvane/"_qs;
        }));
        ::chmod(QFile::encodeName(owned.path()).constData(), 0700);
    }
}

TEST(ProgramFolder, InstallFolderIsTheExecutablesOwn)
{
    const QString folder = InstallFolder();
    EXPECT_TRUE(folder.endsWith(u'/'));
    EXPECT_TRUE(QFile::exists(
        folder + QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', -1)));
}

TEST(ProgramFolder, CacheFolderFollowsXdgThenHome)
{
    const QByteArray xdg = qgetenv("XDG_CACHE_HOME");
    const QByteArray home = qgetenv("HOME");
    const bool hadXdg = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
    const struct
    {
        const char *xdgCacheHome, *home;
        QString expected;
    } cases[] = {
        {"/x/cache", "/home/a", u"/x/cache/orvane/"_qs},
        {"/x/cache/", "/home/a", u"/x/cache/orvane/"_qs},
        {nullptr, "/home/a/", u"/home/a/.cache/orvane/"_qs},
        // A relative XDG_CACHE_HOME counts as unset.
        {"cache", "/home/a", u"/home/a/.cache/orvane/"_qs},
        // The backend's account without a home, or a relative one: none.
        {nullptr, "", QString()},
        {nullptr, "home/a", QString()},
        // The backend gives an account without a home folder "/".
        {nullptr, "/", u"/.cache/orvane/"_qs},
    };
    for (const auto &c : cases) {
        if (c.xdgCacheHome)
            qputenv("XDG_CACHE_HOME", c.xdgCacheHome);
        else
            qunsetenv("XDG_CACHE_HOME");
        qputenv("HOME", c.home);
        EXPECT_EQ(CacheFolder(), c.expected)
            << (c.xdgCacheHome ? c.xdgCacheHome : "(unset)") << " " << c.home;
    }
    qputenv("HOME", home);
    if (hadXdg)
        qputenv("XDG_CACHE_HOME", xdg);
    else
        qunsetenv("XDG_CACHE_HOME");
}

} // namespace
