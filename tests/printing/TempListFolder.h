#pragma once

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

// A test whose list files go to a temporary folder of its own: TEMP points there for the
// case and is put back afterwards.
class TempListFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        m_hadTemp = qEnvironmentVariableIsSet("TEMP");
        m_oldTemp = qgetenv("TEMP");
        qputenv("TEMP", QFile::encodeName(m_temp.path()));
    }
    void TearDown() override
    {
        if (m_hadTemp)
            qputenv("TEMP", m_oldTemp);
        else
            qunsetenv("TEMP");
    }

    // The names of the files in the folder that start with `prefix`.
    QStringList Lists(const QString &prefix) const
    {
        return QDir(m_temp.path()).entryList({prefix + QStringLiteral("*")}, QDir::Files, QDir::Name);
    }

public:
    // UTF-16LE bytes of a text.
    static QByteArray Utf16(const QString &text)
    {
        QByteArray bytes;
        for (const QChar c : text) {
            bytes.append(char(c.unicode() & 0xFF));
            bytes.append(char(c.unicode() >> 8));
        }
        return bytes;
    }

protected:
    TempFolder m_temp;
    bool m_hadTemp = false;
    QByteArray m_oldTemp;
};
