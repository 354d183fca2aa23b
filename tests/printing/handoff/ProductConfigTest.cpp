/*
 * Checks how file extensions are looked up in a bar-separated list and how two values, APP_PATH
 * and SupportList, are read from the machine's registry hive. The first test passes its list in
 * and touches no registry. The second points the hive at a temporary folder before the first read,
 * then writes values with RegWriteString and reads them back through CProductConfig.
 */
#include "tests/support/TempFolder.h"

#include "printing/handoff/ProductConfig.h"

#include "platform/settings/Registry.h"

#include <gtest/gtest.h>

#include <QFile>

TEST(ProductConfig, SupportTestOfAnExtension)
{
    const QString list = QStringLiteral("|pdf|doc|docx|jpeg|tif|");
    struct Case
    {
        const char *extension;
        bool supported;
    };
    // A whole entry between bars has to match, in any case of letters. A plain text search would
    // find do in doc, if in tif, pdf| at the list's start, c|doc across doc|docx, and an empty
    // text anywhere.
    const Case cases[] = {
        {"pdf", true},
        {"PDF", true},
        {"Docx", true},
        {"jpeg", true},
        {"png", false},
        {"", false},
        {"do", false},
        {"if", false},
        {"tiffs", false},
        {"pdf|", false},
        {"c|doc", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extension);
        EXPECT_EQ(CProductConfig::IsSupportedExtension(list, QString::fromUtf8(c.extension)),
                  c.supported);
    }
    // A five-letter extension is refused even when the list names it.
    EXPECT_FALSE(
        CProductConfig::IsSupportedExtension(QStringLiteral("|tiffx|"), QStringLiteral("tiffx")));
}

TEST(ProductConfig, ReadsTheValuesOfTheMachineHive)
{
    TempFolder machine;
    SetMachineRegistryFolder(machine.path());
    QString folder;
    QString list;
    EXPECT_FALSE(CProductConfig::ReadAppPath(&folder));
    EXPECT_FALSE(CProductConfig::ReadSupportList(&list));
    // Reading never makes the key: the machine file stays absent.
    EXPECT_FALSE(QFile::exists(RegistryFile(RegistryHive::LocalMachine)));

    // The path read back ends with one forward slash: it is added when missing and replaces a
    // closing backslash.
    const struct
    {
        const char16_t *stored;
        const char16_t *read;
    } paths[] = {
        {u"/opt/orvane/", u"/opt/orvane/"},
        {u"/opt/orvane", u"/opt/orvane/"},
        {u"/opt/orvane\\", u"/opt/orvane/"},
    };
    for (const auto &p : paths) {
        SCOPED_TRACE(QString::fromUtf16(p.stored).toStdString());
        ASSERT_TRUE(
            RegWriteString(RegistryHive::LocalMachine, CProductConfig::Key, u"APP_PATH", p.stored));
        ASSERT_TRUE(CProductConfig::ReadAppPath(&folder));
        EXPECT_EQ(folder, QString::fromUtf16(p.read));
    }
    ASSERT_TRUE(RegWriteString(RegistryHive::LocalMachine,
                               CProductConfig::Key,
                               u"SupportList",
                               u"|pdf|txt|"));
    ASSERT_TRUE(CProductConfig::ReadSupportList(&list));
    EXPECT_EQ(list, u"|pdf|txt|");

    // Empty, or too long for the readers' buffers: not read at all, never cut short.
    const QString longest = u'/' + QString(CProductConfig::AppPathMax - 2, u'a') + u'/';
    // `longest` has 1 + (AppPathMax - 2) + 1 = AppPathMax characters and is still read; with the b
    // it is one over. It ends with a slash already, so reading has none to add.
    for (const QString &value : {QString(), longest, longest + u'b'}) {
        ASSERT_TRUE(
            RegWriteString(RegistryHive::LocalMachine, CProductConfig::Key, u"APP_PATH", value));
        EXPECT_EQ(CProductConfig::ReadAppPath(&folder), value == longest);
    }
    ASSERT_TRUE(RegWriteString(RegistryHive::LocalMachine,
                               CProductConfig::Key,
                               u"SupportList",
                               QString(CProductConfig::SupportListMax + 1, u'|')));
    EXPECT_FALSE(CProductConfig::ReadSupportList(&list));
    SetMachineRegistryFolder(QString());
}
