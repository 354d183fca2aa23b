#pragma once

#include "ContactsExport.h"

#include "XLSSheet.h"

#include <QString>
#include <QStringList>

#include <vector>

// The import dialog's column assignment without its window: each column of the preview is
// titled with the label of the contact field it holds ("Click to select." while it holds none),
// and a 16-bit mask keeps the fields that are still free, so that a field goes to one column at
// most.
class CONTACTS_EXPORT CImportColumns
{
public:
    // One field of the column menu: its bit in the mask, its menu command, its label.
    struct Field
    {
        int bit;
        int command;
        unsigned label;
        XLSField field;
    };
    static constexpr int kFieldCount = 16;
    static constexpr unsigned kAllFree = 0xFFFF;
    static constexpr int kIgnoreCommand = 5065;
    static constexpr unsigned kUnassignedLabel = 50074;
    // The menu's fields, by bit.
    static const Field kFields[kFieldCount];

    // Every column untitled and every field free.
    void Reset(int columns);
    int ColumnCount() const { return static_cast<int>(m_titles.size()); }
    QString Title(int column) const { return m_titles.value(column); }
    const QStringList &Titles() const { return m_titles; }
    unsigned FreeMask() const { return m_mask; }
    // Gives each column whose header names a field (the field's label in the user-interface
    // language, or a usual English header: "First Name", "Fax Number", "E-mail Address", in
    // any case) that field, unless an earlier column took it. A column headed just "Title"
    // comes last, and only when the job title is still free and its cells (the sheet's rows)
    // are not all forms of address such as "Mr." or "Dr".
    void Preselect(const QStringList &header, const std::vector<QStringList> &rows);
    // Whether the menu command may be chosen now ("Ignore" always may).
    bool IsEnabled(int command) const;
    // Gives the column the field of the menu command (or frees it for "Ignore"); the field the
    // column held before is freed. false for an unknown column or command, or a taken field.
    bool Choose(int column, int command);
    // Stores each field's column (the first column titled with its label, else -1) in the
    // sheet; false, storing nothing, when no column holds a field.
    bool Apply(CXLSSheet &sheet) const;

private:
    static const Field *byCommand(int command);
    static const Field *byLabel(const QString &title);
    static const Field *byHeader(const QString &header);

    QStringList m_titles;
    unsigned m_mask = kAllFree;
};
