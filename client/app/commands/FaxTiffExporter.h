#pragma once

#include <QString>

class CFaxRecord;

// Writes a decrypted TIFF copy of a fax for passing on (forward by e-mail): the copy's path, or
// empty when it could not be written.
class IFaxTiffExporter
{
public:
    virtual ~IFaxTiffExporter() = default;
    virtual QString SaveAsTif(const CFaxRecord &record) = 0;
};
