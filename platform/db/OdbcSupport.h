#pragma once

// Shared by the sources of libOrvaneOdbc only: nothing else includes the ODBC headers.

#include "platform/db/Database.h"

#include <sql.h>
#include <sqlext.h>

#include <QByteArray>

#include <vector>

// The process's ODBC environment (ODBC 3), made on first use.
SQLHENV OdbcEnvironment();

// Gathers the diagnostics of a handle into an error.
OdbcError OdbcErrorOf(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN retCode);

// Binds parameters to a statement; the buffers live in `storage` until the statement ran.
bool BindOdbcParameters(SQLHSTMT hstmt,
                        const std::vector<Variant> &parameters,
                        std::vector<QByteArray> &storage,
                        std::vector<SQLLEN> &indicators,
                        OdbcError &error);
