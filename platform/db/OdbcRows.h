#pragma once

#include "OdbcLibrary.h"
#include "OdbcSupport.h"

#include <string>

// The rows of one executed statement, read with SQLFetch and SQLGetData; owns the statement.
class COdbcRows final : public IOdbcRows
{
public:
    explicit COdbcRows(SQLHSTMT hstmt);
    ~COdbcRows() override;
    COdbcRows(const COdbcRows &) = delete;
    COdbcRows &operator=(const COdbcRows &) = delete;

    const std::vector<QString> &Names() const override { return m_names; }
    bool Fetch(std::vector<CDBVariant> &row, OdbcError &error) override;

private:
    SQLHSTMT m_hstmt;
    std::vector<QString> m_names;
    std::vector<short> m_types;
    std::string m_text; // the text being read
    // The rows of one statement repeat many texts (a list's account name stands in every
    // row): a text equal to the last one of its column shares that string. Per column: the
    // UTF-8 bytes and the string made of them.
    struct LastText
    {
        std::string bytes;
        QString text;
    };
    std::vector<LastText> m_lastText;
};
