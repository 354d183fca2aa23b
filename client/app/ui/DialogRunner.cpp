#include "DialogRunner.h"

#include <QDialog>

bool CDialogRunner::Run(QDialog *dialog)
{
    if (!dialog)
        return false;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::NonModal);
    // The interface language is process-wide: nothing to set for the dialog.
    dialog->show();
    return true;
}
