#pragma once

#include "FaxSimConfig.h"

#include <QString>

// The load of the send side as GET_SERVER_BUSY reports it: the configured number of sending
// lines, and every fax accepted so far still in the queue, so that a client spreading its
// uploads over several servers sees each accepted fax make this server busier.

// Counts one accepted fax.
void FaxSimTaskAccepted();
// The reply's elements, or empty when the server refuses to tell (no lines configured).
QString FaxSimServerBusy(const FaxSimConfig &config);
