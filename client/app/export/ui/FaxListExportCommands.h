#pragma once

#include "client/app/export/FaxExport.h"
#include "client/app/view/FaxListExport.h"

#include <QString>

#include <functional>
#include <vector>

class CFaxRecord;
class IExportDocument;
class IFaxPrintMarks;
class QWidget;

// Save As (57604), Save to share (32854), Print (57607), Print Direct (57608) and Print
// Preview (57609) of the fax lists, on the selected rows of the list shown.
class CFaxListExportCommands : public IFaxListExport, public IFaxExportUi
{
public:
    static constexpr UINT ID_FILE_PRINT_DIRECT = 57608;

    struct Services
    {
        IExportDocument *doc = nullptr;
        IFaxPrintMarks *marks = nullptr;
        QString userName;
        std::function<QString()> serverAddress;
        CFaxExport::PdfConverter toPdf;
        QWidget *parent = nullptr;
    };
    explicit CFaxListExportCommands(Services services);

    bool OnExportCommand(UINT id, CFaxListController &lists) override;

    // IFaxExportUi
    QString SaveFileName(const QString &folder,
                         const QString &fileName,
                         const QString &title) override;
    void Message(const QString &text) override;

    // The selected records of the list shown, in row order.
    static std::vector<CFaxRecord *> Selected(CFaxListController &lists);

private:
    Services m_s;
};
