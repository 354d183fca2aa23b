#pragma once

#include "client/admin/AdminView.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// The report list of the fax history and send queue dialogs: rows inserted at the top, each
// with its record's TASK_ID as item data.
class IAdminListView : public IAdminView
{
public:
    virtual void InsertRow(const QStringList &cells, uint32_t taskId) = 0;
    virtual void RemoveRow(int row) = 0;
    virtual void RemoveAllRows() = 0;
    virtual int RowCount() const = 0;
    virtual QString RowText(int row, int column) const = 0;
    virtual uint32_t RowTaskId(int row) const = 0;
    // Selected rows, top first.
    virtual QList<int> SelectedRows() const = 0;
};
