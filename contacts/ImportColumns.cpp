#include "ImportColumns.h"

#include "ContactsModule.h"

const CImportColumns::Field CImportColumns::kFields[kFieldCount] = {
    {0, 5057, 50053, XLS_COMPANY},
    {1, 5067, 50055, XLS_DEPARTMENT},
    {2, 5059, 50054, XLS_EMAIL},
    {3, 5054, 50067, XLS_FIRSTNAME},
    {4, 5056, 50068, XLS_FORMATNAME},
    {5, 5061, 50069, XLS_FAXNUMH},
    {6, 5063, 50070, XLS_PHONENUMH},
    {7, 5055, 50071, XLS_LASTNAME},
    {8, 5064, 50072, XLS_MOBILENUM},
    {9, 5058, 50073, XLS_TITLE},
    {10, 5060, 50056, XLS_FAXNUMW},
    {11, 5062, 50075, XLS_PHONENUMW},
    {12, 5069, 50079, XLS_FAXNUMO},
    {13, 5071, 50080, XLS_ADDRESS},
    {14, 5072, 50081, XLS_POSTCODE},
    {15, 5073, 50082, XLS_REMARK},
};

void CImportColumns::Reset(int columns)
{
    m_titles.clear();
    const QString untitled = LoadContactString(kUnassignedLabel);
    for (int i = 0; i < columns; ++i)
        m_titles.append(untitled);
    m_mask = kAllFree;
}

const CImportColumns::Field *CImportColumns::byCommand(int command)
{
    for (const Field &field : kFields) {
        if (field.command == command)
            return &field;
    }
    return nullptr;
}

const CImportColumns::Field *CImportColumns::byLabel(const QString &title)
{
    for (const Field &field : kFields) {
        if (LoadContactString(field.label) == title)
            return &field;
    }
    return nullptr;
}

bool CImportColumns::IsEnabled(int command) const
{
    if (command == kIgnoreCommand)
        return true;
    const Field *field = byCommand(command);
    return field && (m_mask & (1u << field->bit));
}

bool CImportColumns::Choose(int column, int command)
{
    if (column < 0 || column >= ColumnCount() || !IsEnabled(command))
        return false;
    if (const Field *old = byLabel(m_titles[column]))
        m_mask |= 1u << old->bit;
    if (command == kIgnoreCommand) {
        m_titles[column] = LoadContactString(kUnassignedLabel);
        return true;
    }
    const Field *field = byCommand(command);
    m_titles[column] = LoadContactString(field->label);
    m_mask &= ~(1u << field->bit);
    return true;
}

bool CImportColumns::Apply(CXLSSheet &sheet) const
{
    int columns[XLS_FIELD_COUNT];
    bool any = false;
    for (int &column : columns)
        column = -1;
    for (const Field &field : kFields) {
        const int column = static_cast<int>(m_titles.indexOf(LoadContactString(field.label)));
        columns[field.field] = column;
        any = any || column >= 0;
    }
    if (!any)
        return false;
    for (int i = 0; i < XLS_FIELD_COUNT; ++i)
        sheet.m_nColumn[i] = columns[i];
    return true;
}
