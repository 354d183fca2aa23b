/*
 * Routes the save, share and print commands of the fax lists to the exporter or to a print job.
 * OnExportCommand works on the selected records of the current list, and its result says whether
 * the command was taken: false lets it go on to other handlers. For exports this object is also
 * the interface through which CFaxExport asks for a file name and shows messages.
 */
#include "FaxListExportCommands.h"

#include "client/app/export/FaxPrintJob.h"
#include "client/app/export/ui/FaxPrinting.h"
#include "client/app/view/FaxListController.h"
#include "client/app/view/FaxListIds.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/MessageBox.h"

using namespace FaxListIds;

CFaxListExportCommands::CFaxListExportCommands(Services services)
    : m_s(std::move(services))
{}

std::vector<CFaxRecord *> CFaxListExportCommands::Selected(CFaxListController &lists)
{
    std::vector<CFaxRecord *> records;
    const int listId = lists.CurrentListId();
    CReportModel *model = lists.Model(listId);
    if (!model)
        return records;
    QVector<int> rows;
    model->GetSelectedItems(&rows, nullptr);
    for (int row : rows) {
        // A row without a record is skipped, so the result can be shorter than the selection.
        if (CFaxRecord *r = lists.RecordAt(listId, row))
            records.push_back(r);
    }
    return records;
}

bool CFaxListExportCommands::OnExportCommand(UINT id, CFaxListController &lists)
{
    if (id != ID_FILE_SAVE_AS && id != ID_SAVE_TO_SHARE && id != ID_FILE_PRINT
        && id != ID_FILE_PRINT_DIRECT && id != ID_FILE_PRINT_PREVIEW)
        return false;
    // Without the in-client document there is nothing to export or print: the command goes on
    // to the other fax commands.
    if (!m_s.doc)
        return false;
    const std::vector<CFaxRecord *> selected = Selected(lists);
    if (id == ID_FILE_SAVE_AS || id == ID_SAVE_TO_SHARE) {
        CFaxExport exporter(*this, *m_s.doc, m_s.toPdf);
        if (id == ID_FILE_SAVE_AS)
            exporter.SaveAs(selected);
        else
            exporter.SaveToShare(selected,
                                 CFaxExport::ShareFolder(m_s.serverAddress ? m_s.serverAddress()
                                                                           : QString()));
        return true;
    }
    // Printing needs somewhere to mark the faxes afterwards. Without it nothing is printed, yet
    // the command counts as taken; the two save commands above do not depend on it.
    if (!m_s.marks)
        return true;
    const int list = lists.CurrentListId();
    // The folder list counts as received along with the two receive lists; any other list gives
    // false.
    const bool received = list == IDC_LIST_RECV || list == IDC_LIST_PUB_RECV
                          || list == IDC_LIST_FOLDER;
    CFaxPrintJob job(*m_s.doc, selected, received);
    const FaxPrinting::Mode mode = id == ID_FILE_PRINT_PREVIEW  ? FaxPrinting::Preview
                                   : id == ID_FILE_PRINT_DIRECT ? FaxPrinting::Direct
                                                                : FaxPrinting::Dialog;
    FaxPrinting::Run(job, mode, *m_s.marks, m_s.userName, m_s.parent);
    return true;
}

QString CFaxListExportCommands::SaveFileName(const QString &folder,
                                             const QString &fileName,
                                             const QString &title)
{
    FileDialogRequest request;
    request.save = true;
    request.overwritePrompt = true;
    request.title = title;
    request.folder = folder;
    request.fileName = fileName;
    // Each label is followed by its pattern, split by bars, and a double bar ends the list.
    request.filter = QStringLiteral("*.tif|*.tif|*.pdf|*.pdf|*.png|*.png|*.jpg|*.jpg||");
    request.defaultExtension = QStringLiteral("tif");
    const QStringList chosen = PickFiles(request);
    // An empty name tells the exporter that no file was chosen.
    return chosen.isEmpty() ? QString() : chosen.front();
}

void CFaxListExportCommands::Message(const QString &text)
{
    MessageBox(0, text, QString(), MB_OK);
}
