#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <set>
#include <vector>

class CFaxListController;
class CFaxRecord;
class FaxList;
class ICommandWaiter;
class IFaxBroadcaster;
class IFaxCommandHost;
class IFaxOcr;
class IFaxListLauncher;
class IFaxListServer;
class IFaxTiffExporter;
class IListenInSwitches;
class IMailSender;
class ISendConnections;

// What the fax commands work with: the lists, the connections and the program around them.
struct FaxCommandServices
{
    CFaxListController *lists = nullptr;
    ISendConnections *net = nullptr;
    ICommandWaiter *waiter = nullptr;
    IFaxCommandHost *host = nullptr;
    IFaxListLauncher *launcher = nullptr;
    // The state reports to the server (MODIFY_FAX).
    IFaxListServer *server = nullptr;
    IFaxBroadcaster *broadcaster = nullptr;
    IMailSender *mail = nullptr;
    IFaxTiffExporter *exporter = nullptr;
    IListenInSwitches *listenIn = nullptr;
    IFaxOcr *ocr = nullptr;
    // Ends with '/'.
    QString programFolder;
    QString userName;
    // The IDs of the faxes a command is acting on while it waits on the server; shared by the
    // copies of these services, so that a second command leaves them to the first.
    std::shared_ptr<std::set<int>> busy = std::make_shared<std::set<int>>();
};

// The common ground of the fax commands: the selected records of the list shown and the list
// that owns a record.
class CFaxCommandBase
{
public:
    explicit CFaxCommandBase(const FaxCommandServices &services)
        : m_s(services)
    {}

protected:
    // The records of the selected rows of the list shown, first row first.
    std::vector<CFaxRecord *> SelectedRecords() const;
    // The list (by list-control id) whose FaxList owns the record; 0 for none. A fax filed in
    // the user folder belongs to its inbox.
    int OwnerListId(const CFaxRecord *record) const;
    // Whether a record taken before a wait on the server is still in a list under its row's
    // ID: while the window waits, the server's notices go on and may move or drop it.
    bool StillListed(const CFaxRecord *record, int id) const;
    // A selected record as the command took it, before any wait on the server.
    struct Taken
    {
        CFaxRecord *record = nullptr;
        int id = 0;
        bool inBin = false;
    };
    // Calls `act` for each selected record that is still listed under the ID it had when the
    // command began; `act` may wait on the server, and the next record is looked up again
    // after it. Faxes another command is acting on meanwhile are left to it.
    void ForEachStillListed(const std::vector<CFaxRecord *> &selected,
                            const std::function<void(const Taken &)> &act);
    FaxList *OwnerOf(const CFaxRecord *record) const;
    // The client is offline: started with the offline login, or not connected to its server.
    bool IsOffline() const;
    // Stores the record in its list and refreshes its rows (its list and the user folder).
    void StoreAndRefresh(CFaxRecord *record);
    // After rows left the list shown: the fax now selected is opened, else the document goes.
    void OpenSelectedOrEmpty();
    // Ends the unread blinking when no unread fax is left.
    void UpdateTray();

    FaxCommandServices m_s;
};
