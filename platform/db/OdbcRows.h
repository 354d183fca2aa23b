#pragma once

#include "OdbcLibrary.h"
#include "OdbcSupport.h"

#include <string>

// The rows of one executed statement; owns the statement. Each column is read in the C type
// its SQL type maps to. With a driver that allows SQLGetData on bound columns, every column is
// bound, so that one SQLFetch hands a whole row over (one call through the driver manager per
// row, not one per field); a text longer than its bound place is then read again whole with
// SQLGetData. Otherwise each field is read with SQLGetData.
class COdbcRows final : public IOdbcRows
{
public:
    COdbcRows(SQLHSTMT hstmt, bool bindColumns);
    ~COdbcRows() override;
    COdbcRows(const COdbcRows &) = delete;
    COdbcRows &operator=(const COdbcRows &) = delete;

    const std::vector<QString> &Names() const override { return m_names; }
    bool Fetch(std::vector<CDBVariant> &row, OdbcError &error) override;

private:
    struct Column
    {
        SQLSMALLINT sqlType = 0;
        SQLSMALLINT cType = 0;
        size_t offset = 0; // of its place in m_places
        SQLLEN size = 0;   // of its place
        SQLLEN indicator = 0;
        // The rows of one statement repeat many texts (a list's account name stands in every
        // row): a text equal to the last one of its column shares that string. The UTF-8
        // bytes of the last text and the string made of them.
        std::string lastBytes;
        QString lastText;
    };

    bool ReadText(SQLUSMALLINT number, Column &column, CDBVariant &v, OdbcError &error);

    SQLHSTMT m_hstmt;
    bool m_bound;
    std::vector<QString> m_names;
    std::vector<Column> m_columns;
    std::vector<uint64_t> m_places; // the columns' values, each place 8-byte aligned
    std::string m_text;             // a text longer than its place, being read
};
