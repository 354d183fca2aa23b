#pragma once

class CFaxRecord;

// Where the fax lists open faxes: the in-client fax frame and its document.
class IFaxListLauncher
{
public:
    virtual ~IFaxListLauncher() = default;
    virtual void OpenFaxInFrame(CFaxRecord *record) = 0;
    // Empties the in-client fax document (when it exists).
    virtual void EmptyDocument() = 0;
    // Pages of the in-client document; 0 when there is none.
    virtual int DocumentPageCount() const = 0;
};
