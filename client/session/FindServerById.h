#pragma once

#include "DiscoverySettings.h"

#include <QString>

// Asks the LAN for the server with this identifier and waits for its answer, at most the
// settings' find limit (5000 ms) after the probe. The sender's address ("%d.%d.%d.%d") of the
// first answer with exactly this identifier, or empty: no answer in time, a receive error, or
// the answer port could not be bound. Answers of other servers are skipped. Synchronous.
QString FindServerById(const QString &identifier);
QString FindServerById(const QString &identifier, const DiscoverySettings &settings);
