#pragma once

#include <QString>

// The display text of a failure reason that the server reports in English (its ISSUE text):
// the known texts, compared exactly, in the current language; any other text as it is.
QString FailReasonText(const QString &issue);
