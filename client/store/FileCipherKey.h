#pragma once

#include <QString>

// The fax-file pass phrases of the running client (see common/FileCipher.h).

// The account pass phrase of the logged-in account, cached for the life of the process.
QString GetFileCipherKey();

// The fax document's choice: a file under the shared box's folder takes the shared box's
// phrase, every other file the account's.
QString CipherKeyForFaxPath(const QString &path);

// The receive connection's choice: the account's phrase when the fax's RECEIVER is the
// logged-in account (exact comparison), the shared box's otherwise.
QString CipherKeyForReceiver(const QString &receiver);
