#include "FakeLauncher.h"

#include "client/app/services/ChildLauncher.h"
#include "client/app/services/MapiMail.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "tests/support/TempFolder.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class MapiMailTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033)); }

    // A stand-in for xdg-email: records its arguments one a line and ends with `exitCode`.
    QString Helper(int exitCode)
    {
        const QString path = m_folder.file(u"xdg-email"_qs);
        const QByteArray script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                                  + m_folder.file(u"args"_qs).toUtf8() + "\"\nexit "
                                  + QByteArray::number(exitCode) + "\n";
        EXPECT_TRUE(m_folder.write(u"xdg-email"_qs, script));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    TempFolder m_folder;
    CMessageBoxSpy m_boxes;
};

TEST_F(MapiMailTest, CommandLineCarriesSubjectAndEveryAttachmentAsTheyAre)
{
    const struct
    {
        QString subject;
        QStringList files;
        QStringList args;
    } cases[] = {
        {u"Fax"_qs,
         {u"/tmp/a b.pdf"_qs},
         {u"--subject"_qs, u"Fax"_qs, u"--attach"_qs, u"/tmp/a b.pdf"_qs}},
        {u"传真 \"$(x)\""_qs,
         {u"/tmp/Müller;rm.tif"_qs, u"/tmp/2.tif"_qs},
         {u"--subject"_qs,
          u"传真 \"$(x)\""_qs,
          u"--attach"_qs,
          u"/tmp/Müller;rm.tif"_qs,
          u"--attach"_qs,
          u"/tmp/2.tif"_qs}},
    };
    for (const auto &c : cases) {
        FakeLauncher launcher;
        CMapiMail mail(launcher, u"/usr/bin/xdg-email"_qs);
        mail.SetSubject(c.subject);
        for (const QString &file : c.files)
            mail.AddAttachment(file);
        EXPECT_EQ(mail.Send(), 0);
        ASSERT_EQ(launcher.calls.size(), 1u);
        EXPECT_EQ(launcher.calls[0].arguments, c.args);
        // One blank per attachment in the note.
        EXPECT_EQ(mail.m_strNoteText, QString(c.files.size(), u' '));
    }
    EXPECT_EQ(m_boxes.Count(), 0u);

    // Through a real process: the arguments arrive unchanged, no shell in between.
    CChildLauncher child;
    CMapiMail mail(child, Helper(0));
    mail.SetSubject(cases[1].subject);
    for (const QString &file : cases[1].files)
        mail.AddAttachment(file);
    mail.Send();
    EXPECT_EQ(QString::fromUtf8(m_folder.read(u"args"_qs)), cases[1].args.join(u'\n') + u'\n');
    EXPECT_EQ(mail.m_nError, 0);
    EXPECT_EQ(m_boxes.Count(), 0u);
}

// The mail helper may take its time to find the user's mail program: its answer still counts.
// (The window's thread is kept free by the frame's mail sender, which runs this wait.)
TEST_F(MapiMailTest, ASlowHelpersFailureIsToldOnceKnown)
{
    const QString slow = m_folder.file(u"slow-xdg-email"_qs);
    ASSERT_TRUE(m_folder.write(u"slow-xdg-email"_qs, "#!/bin/sh\nsleep 0.6\nexit 4\n"));
    QFile::setPermissions(slow, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    CChildLauncher child;
    CMapiMail mail(child, slow);
    mail.AddAttachment(u"/tmp/f.pdf"_qs);
    mail.Send();
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Calls()[0].text, u"Send Mail failed to send message."_qs);
}

TEST_F(MapiMailTest, MissingOrFailingMailToolIsToldNeverAHang)
{
    const struct
    {
        bool starts;
        int exit;
        int error;
        QString text;
    } cases[] = {
        {false, 0, 1, u"Unable to load mail system support."_qs},
        {true, 3, 1, u"Unable to load mail system support."_qs},
        {true, 4, 0, u"Send Mail failed to send message."_qs},
        // Still running at the limit: the mail program has it.
        {true, -1, 0, QString()},
    };
    for (const auto &c : cases) {
        CMessageBoxSpy boxes;
        FakeLauncher launcher;
        launcher.starts = c.starts;
        launcher.exit = c.exit;
        CMapiMail mail(launcher, u"/usr/bin/xdg-email"_qs);
        mail.AddAttachment(u"/tmp/f.pdf"_qs);
        mail.Send();
        EXPECT_EQ(mail.m_nError, c.error) << c.exit;
        ASSERT_EQ(boxes.Count(), c.text.isEmpty() ? 0u : 1u) << c.exit;
        if (!c.text.isEmpty()) {
            EXPECT_EQ(boxes.Calls()[0].text, c.text);
        }
    }

    // No helper on the machine: state 1 from the start, told once, Send does nothing.
    CMessageBoxSpy boxes;
    FakeLauncher launcher;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", m_folder.path().toLocal8Bit());
    CMapiMail mail(launcher);
    qputenv("PATH", path);
    EXPECT_EQ(mail.m_nError, 1);
    mail.Send();
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_EQ(boxes.Count(), 1u);
}

} // namespace
