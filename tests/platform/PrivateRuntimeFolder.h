#pragma once

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>

// A test whose named objects live in a runtime folder of its own (XDG_RUNTIME_DIR points at a
// fresh temporary folder), so that cases and parallel test programs never meet.
class PrivateRuntimeFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

    // The folder the kernel objects are made in (RuntimeFolder()).
    QString Folder() const { return m_runtime.path() + QStringLiteral("orvane/"); }

    // Permission bits of a file in that folder, or -1 when it does not exist.
    int Mode(const QString &file) const
    {
        struct stat st = {};
        if (::stat(QFile::encodeName(Folder() + file).constData(), &st) != 0)
            return -1;
        return static_cast<int>(st.st_mode & 07777);
    }

    TempFolder m_runtime;
};
