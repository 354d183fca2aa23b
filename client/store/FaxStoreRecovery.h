#pragma once

#include <QString>

class FaxList;

// What a crash or an older version left in the fax store, put right when the client starts:
// received faxes whose files are whole but whose row never reached the fax list are listed
// again, and the temporary files of sidecar saves that were cut off are removed.
class CFaxStoreRecovery
{
public:
    // Lists the received faxes of `receiver` (the account, or "public" for the shared box)
    // that lie whole in its receive folder below programFolder while no row of the fax list
    // names them: a fax file that is not empty, beside a whole sidecar that names `receiver`
    // and places the fax in that folder, and that no receive running now holds. The row is
    // made from the sidecar as the receive makes it (unread unless the sidecar says
    // otherwise), through `list`, which must be connected. The number of faxes listed.
    // A look that leaves nothing to do is stamped in the folder: the next one reads only the
    // faxes written since (an hour's margin), so that a start stays quick with many faxes.
    static int IndexOrphans(const QString &programFolder,
                            const QString &account,
                            const QString &receiver,
                            FaxList &list);
    // Removes what killed sidecar saves left in `folder` and every folder below it (older
    // than a minute, so that a save running now keeps its file). The number removed.
    static int RemoveSidecarLeftovers(const QString &folder);
};
