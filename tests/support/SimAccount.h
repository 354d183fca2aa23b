// The account the tests make on the fax-server simulator: the password hash it is stored with
// (--account name:<hash>:...) and the answer of a login with it to the challenge the tests set
// (--verify v123): the MD5 of "v123" followed by the hash, computed outside this code base.
#pragma once

#include <QString>

inline const QString kStored = QString(128, QLatin1Char('a'));
inline const QString kAnswer = QStringLiteral("23f14fdd6fa9caa80b2486df637af59e");
