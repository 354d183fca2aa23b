/*
 * Checks the ADO-style classes against a throwaway SQLite file. The fixture builds that file with
 * the plain sqlite3 API and only then opens it through CADODatabase, so the test data does not
 * depend on the classes under test. A CADOCommand names a query from STORED_QUERIES, takes
 * parameters by pointer and is run by itself or through a CADORecordset, whose current row is then
 * read with typed GetFieldValue calls. Failures show up as a false result plus a code and a text
 * kept on the object, and the tests compare the start of such texts word for word.
 */
#include "common/ADOCommand.h"
#include "common/ADODatabase.h"
#include "common/ADOException.h"
#include "common/ADOParameter.h"
#include "common/ADORecordset.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>

namespace {

// A small database with one row of every stored type and a few stored queries.
class ADOTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = m_folder.file(u"t.fdb"_qs);
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(m_path.toUtf8().constData(), &db), SQLITE_OK);
        // N = 40000 does not fit a signed 16-bit integer, so a narrowed read would show. Row 2 has
        // NULL in D and S, while row 3 has an empty S, which SQL keeps apart from NULL.
        const char *sql = R"(
            CREATE TABLE T (ID INTEGER PRIMARY KEY, N INTEGER, B BIT, D DATETIME, R DOUBLE,
                            S VARCHAR(20), K SMALLINT);
            INSERT INTO T VALUES (1, 40000, 1, '2024-03-05 07:08:09', 2.5, 'x', -2);
            INSERT INTO T VALUES (2, -7, 0, NULL, 3.0, NULL, 5);
            INSERT INTO T VALUES (3, NULL, 0, NULL, NULL, '', 0);
            CREATE TABLE STORED_QUERIES (NAME TEXT PRIMARY KEY, SQL TEXT);
            INSERT INTO STORED_QUERIES VALUES
                ('BY_ID', 'SELECT * FROM T WHERE ID = @ID'),
                ('BY_S', 'SELECT * FROM T WHERE S = @S'),
                ('SET_N', 'UPDATE T SET N = @N WHERE ID = @ID'),
                ('POS', 'SELECT ?1 - ?2 AS V');
        )";
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        ASSERT_TRUE(
            m_db.Open(u"Provider=Microsoft.Jet.OLEDB.4.0; Data Source=\""_qs + m_path + u"\";"_qs));
    }

    // Runs BY_ID for one row and keeps the recordset open on it.
    void Row(CADORecordset &rs, int id)
    {
        // cmd and p end with this method while the callers go on reading rs, so the recordset must
        // not need them after Execute. A failed ASSERT leaves just Row, not the calling test.
        CADOCommand cmd(&m_db, u"BY_ID"_qs);
        CADOParameter p(adInteger, 0, adParamInput, u"[@ID]"_qs);
        p.SetValue(id);
        cmd.AddParameter(&p);
        ASSERT_TRUE(rs.Execute(&cmd)) << rs.GetLastErrorString().toStdString();
        ASSERT_FALSE(rs.IsEof());
    }

    TempFolder m_folder;
    QString m_path;
    CADODatabase m_db;
};

TEST_F(ADOTest, OpenReopensWithKeptStringAndNeverCreatesAFile)
{
    EXPECT_TRUE(m_db.IsOpen());
    // Open without arguments reuses the string given in SetUp, and calling it on an open
    // connection succeeds too.
    EXPECT_TRUE(m_db.Open());
    EXPECT_TRUE(m_db.IsOpen());
    m_db.Close();
    EXPECT_FALSE(m_db.IsOpen());

    CADODatabase missing;
    const QString path = m_folder.file(u"none.fdb"_qs);
    EXPECT_FALSE(
        missing.Open(u"Provider=Microsoft.ACE.OLEDB.12.0; Data Source=\""_qs + path + u"\";"_qs));
    // sqlite3_open would create a missing file, so a failed Open must also leave none behind.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(missing.GetLastErrorString().startsWith(
        u"Connection String = Provider=Microsoft.ACE.OLEDB.12.0; Data Source=\""_qs + path
        + u"\";\nCADODataBase Error\n\tCode = 80004005\n\tCode meaning = Unspecified error\n"_qs));
    EXPECT_FALSE(missing.GetErrorDescription().isEmpty());

    // A provider the store does not know is not found, even for a good file.
    CADODatabase unknown;
    EXPECT_FALSE(
        unknown.Open(u"Provider=Microsoft.Jet.OLEDB.3.51; Data Source=\""_qs + m_path + u"\";"_qs));
    // The string differs from the one in SetUp just by its provider, so the code must come from
    // the provider check and not from the file.
    EXPECT_EQ(unknown.GetLastError(), 0x800A0E7Au);
    EXPECT_TRUE(unknown.GetLastErrorString().contains(u"Code = 800a0e7a"_qs));
    EXPECT_EQ(unknown.GetErrorDescription(),
              u"Provider cannot be found. It may not be properly installed."_qs);
    EXPECT_FALSE(unknown.IsOpen());
}

TEST_F(ADOTest, FieldConversionsByType)
{
    CADORecordset rs(&m_db);
    Row(rs, 1);
    int i = 0;
    long l = 0;
    double d = 0;
    QString s;
    COleDateTime date;
    EXPECT_TRUE(rs.GetFieldValue(u"N"_qs, i));
    EXPECT_EQ(i, 40000); // full 32-bit value, not its low 16 bits
    // Field names ignore case: n finds column N.
    EXPECT_TRUE(rs.GetFieldValue(u"n"_qs, l));
    EXPECT_EQ(l, 40000);
    EXPECT_TRUE(rs.GetFieldValue(u"B"_qs, i));
    // True reads as -1 into a number, as in a COM VARIANT_BOOL, but as T into a text.
    EXPECT_EQ(i, -1);
    EXPECT_TRUE(rs.GetFieldValue(u"B"_qs, s));
    EXPECT_EQ(s, u"T"_qs);
    EXPECT_TRUE(rs.GetFieldValue(u"R"_qs, s));
    EXPECT_EQ(s, u"2.5"_qs);
    EXPECT_TRUE(rs.GetFieldValue(u"R"_qs, d));
    EXPECT_EQ(d, 2.5);
    EXPECT_TRUE(rs.GetFieldValue(u"D"_qs, s));
    // Without a format the date comes out year first with its time; the next read passes its own
    // pattern and gets 05/03/2024.
    EXPECT_EQ(s, u"2024-03-05 07:08:09"_qs);
    EXPECT_TRUE(rs.GetFieldValue(u"D"_qs, s, u"%d/%m/%Y"_qs));
    EXPECT_EQ(s, u"05/03/2024"_qs);
    EXPECT_TRUE(rs.GetFieldValue(u"D"_qs, date));
    EXPECT_EQ(date, COleDateTime(2024, 3, 5, 7, 8, 9));
    EXPECT_TRUE(rs.GetFieldValue(u"K"_qs, s));
    EXPECT_EQ(s, u"-2"_qs);
    // A text is no date.
    EXPECT_FALSE(rs.GetFieldValue(u"S"_qs, date));

    Row(rs, 2); // Execute on an open recordset replaces its rows
    EXPECT_TRUE(rs.GetFieldValue(u"R"_qs, s));
    EXPECT_EQ(s, u"3"_qs);
    EXPECT_TRUE(rs.GetFieldValue(u"B"_qs, s));
    EXPECT_EQ(s, u"F"_qs);
    // Reading NULL succeeds: a date reports the null status, and a text is emptied, which the
    // preset "old" proves.
    EXPECT_TRUE(rs.GetFieldValue(u"D"_qs, date));
    EXPECT_EQ(date.GetStatus(), COleDateTime::null);
    s = u"old"_qs;
    EXPECT_TRUE(rs.GetFieldValue(u"D"_qs, s));
    EXPECT_EQ(s, QString());
    EXPECT_TRUE(rs.GetFieldValue(u"S"_qs, s));
    EXPECT_EQ(s, QString());
    EXPECT_TRUE(rs.GetFieldValue(u"N"_qs, i));
    EXPECT_EQ(i, -7);
    EXPECT_FALSE(rs.MoveNext());
    EXPECT_TRUE(rs.IsEof());
}

TEST_F(ADOTest, MissingFieldGivesZeroAndQueryText)
{
    CADORecordset rs(&m_db);
    Row(rs, 1);
    int i = 5;
    EXPECT_FALSE(rs.GetFieldValue(u"NOPE"_qs, i));
    // The failed read leaves the target as it was, so the 5 set above survives.
    EXPECT_EQ(i, 5);
    EXPECT_TRUE(rs.GetLastErrorString().startsWith(
        u"Query = BY_ID\nCADORecordset Error\n\tCode = 800a0cc1\n\tCode meaning = Unknown error 0x800A0CC1\n\tSource = "_qs));
}

TEST_F(ADOTest, EmptyTextIsSentAsNull)
{
    CADORecordset rs(&m_db);
    CADOCommand cmd(&m_db, u"BY_S"_qs);
    CADOParameter p(adBSTR, 0, adParamInput, u"[@S]"_qs);
    p.SetValue(QString());
    cmd.AddParameter(&p);
    ASSERT_TRUE(rs.Execute(&cmd));
    EXPECT_TRUE(rs.IsEof()); // row 3 holds '' but the parameter is null

    // The command got p by address, so a later SetValue takes effect at the next Execute without
    // adding p again; p has to outlive that call.
    p.SetValue(u"x"_qs);
    ASSERT_TRUE(rs.Execute(&cmd));
    EXPECT_FALSE(rs.IsEof());
}

TEST_F(ADOTest, ParameterSizes)
{
    CADOParameter small(adSmallInt, 0, adParamInput, u"[@A]"_qs);
    small.SetValue(short(3));
    EXPECT_EQ(small.GetSize(), 4);
    CADOParameter dbl(adDouble);
    dbl.SetValue(1.0);
    EXPECT_EQ(dbl.GetSize(), 8);
    CADOParameter text(adBSTR, 0, adParamInput, u"[@S]"_qs);
    text.SetValue(u"abc"_qs);
    EXPECT_EQ(text.GetSize(), 3);
    text.SetValue(u"abcdefgh"_qs); // reused with a longer text: grows, so nothing is cut
    EXPECT_EQ(text.GetSize(), 8);
    // The size does not shrink again: 3, then 8, and still 8 for one character.
    text.SetValue(u"a"_qs);
    EXPECT_EQ(text.GetSize(), 8);
}

TEST_F(ADOTest, CommandCountsRecordsAndBindsInOrder)
{
    CADOCommand cmd(&m_db, u"SET_N"_qs);
    CADOParameter n(adInteger, 0, adParamInput, u"[@N]"_qs);
    CADOParameter id(adUnsignedInt, 0, adParamInput, u"[@ID]"_qs);
    // 70000 exceeds 16 bits; cut to them it would read back as 4464 at the end of the test.
    n.SetValue(70000);
    id.SetValue(2);
    EXPECT_TRUE(cmd.AddParameter(&n));
    EXPECT_TRUE(cmd.AddParameter(&id));
    ASSERT_TRUE(cmd.Execute()) << cmd.GetLastErrorString().toStdString();
    EXPECT_EQ(cmd.GetRecordsAffected(), 1);

    // Positional parameters take the order in which they were appended.
    CADOCommand pos(&m_db, u"POS"_qs);
    CADOParameter a(adInteger), b(adInteger);
    a.SetValue(10);
    b.SetValue(3);
    pos.AddParameter(&a);
    pos.AddParameter(&b);
    CADORecordset rs(&m_db);
    ASSERT_TRUE(rs.Execute(&pos));
    int v = 0;
    EXPECT_TRUE(rs.GetFieldValue(u"V"_qs, v));
    // 10 - 3 = 7; swapped binding would give -7.
    EXPECT_EQ(v, 7);

    Row(rs, 2);
    EXPECT_TRUE(rs.GetFieldValue(u"N"_qs, v));
    EXPECT_EQ(v, 70000);
}

TEST_F(ADOTest, UnknownQueryAndClosedConnection)
{
    CADOCommand cmd(&m_db, u"NO_SUCH_QUERY"_qs);
    EXPECT_FALSE(cmd.Execute());
    EXPECT_TRUE(cmd.GetLastErrorString().startsWith(
        u"CADOCommand Error\n\tCode = 80040e14\n\tCode meaning = IDispatch error #3092\n\tSource = SQLite\n\tDescription = "_qs));
    m_db.Close();
    CADOCommand closed(&m_db, u"BY_ID"_qs);
    EXPECT_FALSE(closed.Execute());
    EXPECT_EQ(closed.GetLastError(), 0x800A0E78u);
    CADORecordset rs(&m_db);
    // A failed Execute must leave the recordset at its end, where IsEof and MoveNext can still be
    // called.
    EXPECT_FALSE(rs.Execute(&closed));
    EXPECT_TRUE(rs.IsEof());
    EXPECT_FALSE(rs.MoveNext());
}

TEST(ADOException, CodeMeanings)
{
    // IDispatch numbers count from 0x80040200, so 0x8004FFFF gives 0xFFFF - 0x200 = 65023. The
    // base itself would be number 0 and counts as unknown. Unknown codes print in upper-case hex
    // without padding, unlike the lower-case Code line of FormatError.
    EXPECT_EQ(CADOException::CodeMeaning(0x80004005), u"Unspecified error"_qs);
    EXPECT_EQ(CADOException::CodeMeaning(0x80040201), u"IDispatch error #1"_qs);
    EXPECT_EQ(CADOException::CodeMeaning(0x8004FFFF), u"IDispatch error #65023"_qs);
    EXPECT_EQ(CADOException::CodeMeaning(0x80040200), u"Unknown error 0x80040200"_qs);
    EXPECT_EQ(CADOException::CodeMeaning(0x1234), u"Unknown error 0x1234"_qs);
    EXPECT_EQ(
        CADOException::FormatError(u"CADOParameter"_qs, {0x80040E10, u"S"_qs, u"D"_qs}),
        u"CADOParameter Error\n\tCode = 80040e10\n\tCode meaning = IDispatch error #3088\n\tSource = S\n\tDescription = D\n"_qs);
}

} // namespace
