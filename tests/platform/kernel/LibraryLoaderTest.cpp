#include "platform/kernel/LibraryLoader.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace {

TEST(LibraryLoaderTest, LibrariesAreLookedForBesideThePlatformLibrary)
{
    // The tests' programs live outside the bin folder, so the executable's folder would be wrong.
    EXPECT_EQ(QFileInfo(SystemLibraryPath("libOrvanePlatform.so")).canonicalFilePath(),
              QFileInfo(BuildBinFolder() + QStringLiteral("libOrvanePlatform.so"))
                  .canonicalFilePath());
}

TEST(LibraryLoaderTest, AMissingLibraryOrEntryGivesNullWithTheReason)
{
    const struct
    {
        const char *library;
        const char *entry;
        const char *named; // what the reason must name
    } cases[] = {
        {"libOrvaneNoSuchPart.so", "OrvaneNoSuchPart", "libOrvaneNoSuchPart.so"},
        {"libOrvanePlatform.so", "OrvaneNoSuchEntry", "OrvaneNoSuchEntry"},
    };
    for (const auto &c : cases) {
        QString error;
        EXPECT_EQ(LoadSystemLibraryEntry(c.library, c.entry, &error), nullptr) << c.library;
        EXPECT_TRUE(error.contains(QLatin1String(c.named))) << error.toStdString();
        // Without a place for the reason it fails all the same.
        EXPECT_EQ(LoadSystemLibrary<int>(c.library, c.entry, nullptr), nullptr);
    }
}

} // namespace
