#pragma once

class CFaxRecord;

// Where the fax lists open faxes: the in-client fax frame and its document, and the viewer.
class IFaxListLauncher
{
public:
    virtual ~IFaxListLauncher() = default;
    virtual void OpenFaxInFrame(CFaxRecord *record) = 0;
    // Starts the viewer program on the record's fax; mode 1 view, 2 forward, 3 reply, 4 edit,
    // 5 send, 8 transmission report. Nothing where no viewer is wired in.
    virtual void OpenFaxInViewer(CFaxRecord * /*record*/, int /*mode*/) {}
    // Empties the in-client fax document (when it exists).
    virtual void EmptyDocument() = 0;
    // Pages of the in-client document; 0 when there is none.
    virtual int DocumentPageCount() const = 0;
};
