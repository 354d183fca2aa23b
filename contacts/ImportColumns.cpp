/*
 * Assigns contact fields to the columns of an import sheet and hands the result to the sheet. A
 * column's title text is itself the record of its field: Choose writes a label there, and byLabel
 * and Apply read it back, so the labels must differ from one another in the user's language. Reset
 * sets the number of columns and has to run first; Preselect and the menu then both go through
 * Choose, which keeps titles and free mask in step. Apply comes last and changes nothing here.
 */
#include "ImportColumns.h"

#include "ContactsModule.h"

#include <algorithm>
#include <array>

// The bits must be distinct and lie within kAllFree, or a field could never be taken or freed on
// its own. Lookups search by command, label or field, so the commands need no order.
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

namespace {

// The field that `matches`, or null.
template<typename Predicate>
const CImportColumns::Field *findField(Predicate matches)
{
    const CImportColumns::Field *const end = std::end(CImportColumns::kFields);
    const CImportColumns::Field *const found
        = std::find_if(std::begin(CImportColumns::kFields), end, matches);
    return found == end ? nullptr : found;
}

// A header as it is compared: lower case, letters and digits only ("E-mail Address" is
// "emailaddress").
QString headerKey(const QString &text)
{
    // Letters of other scripts are kept too, so localized labels can be compared the same way.
    // Text of blanks and signs alone gives an empty key.
    QString key;
    for (const QChar c : text.toLower()) {
        if (c.isLetterOrNumber())
            key += c;
    }
    return key;
}

// The usual English headers of address-book exports (our own, mail programs, web mail) for
// each field, as compared.
struct Alias
{
    // The keys have to be written the way headerKey leaves a header, lower case without blanks or
    // signs, or they would never match.
    XLSField field;
    std::array<const char16_t *, 6> keys; // the unused ones null
};
const Alias kAliases[] = {
    {XLS_FIRSTNAME, {u"firstname", u"givenname", u"first", u"forename"}},
    {XLS_LASTNAME, {u"lastname", u"surname", u"familyname", u"last"}},
    {XLS_FORMATNAME, {u"displayas", u"displayname", u"name", u"fullname", u"fileas"}},
    {XLS_COMPANY,
     {u"company", u"companyname", u"organization", u"organisation", u"organization1name"}},
    {XLS_DEPARTMENT, {u"department", u"organization1department"}},
    {XLS_TITLE, {u"title", u"jobtitle", u"organization1title"}},
    {XLS_ADDRESS, {u"address", u"streetaddress", u"businessstreet", u"homestreet", u"street"}},
    {XLS_POSTCODE,
     {u"postalcode", u"postcode", u"zip", u"zipcode", u"businesspostalcode", u"homepostalcode"}},
    {XLS_FAXNUMH, {u"homefax"}},
    {XLS_FAXNUMW, {u"businessfax", u"fax", u"faxnumber", u"workfax"}},
    {XLS_FAXNUMO, {u"otherfax"}},
    {XLS_PHONENUMH, {u"homephone"}},
    {XLS_PHONENUMW, {u"businessphone", u"workphone", u"phone", u"telephone", u"phonenumber"}},
    {XLS_MOBILENUM, {u"mobilephone", u"mobile", u"mobilenumber", u"cellphone", u"cell"}},
    {XLS_EMAIL,
     {u"email", u"emailaddress", u"mail", u"email1address", u"email1value", u"primaryemail"}},
    {XLS_REMARK, {u"remark", u"remarks", u"notes", u"note", u"comments"}},
};

} // namespace

const CImportColumns::Field *CImportColumns::byHeader(const QString &header)
{
    const QString key = headerKey(header);
    // A header without letters or digits names nothing, and its column stays unassigned.
    if (key.isEmpty())
        return nullptr;
    // The labels of the user's language are tried before the English aliases, so a header that
    // fits both goes by its label.
    if (const Field *field = findField(
            [&key](const Field &f) { return headerKey(LoadContactString(f.label)) == key; }))
        return field;
    for (const Alias &alias : kAliases) {
        for (const char16_t *candidate : alias.keys) {
            if (candidate && key == QStringView(candidate))
                return findField([&alias](const Field &f) { return f.field == alias.field; });
        }
    }
    return nullptr;
}

namespace {

// A bare "Title" is the job title in our own export but the form of address ("Mr.", "Ms.") in
// the exports of mail programs, which head the job title "Job Title".
bool isAmbiguousTitle(const QString &header)
{
    return headerKey(header) == u"title";
}

// Whether every filled cell of the column is a form of address.
bool holdsFormsOfAddress(const std::vector<QStringList> &rows, int column)
{
    static const char16_t *const kForms[]
        = {u"mr",   u"mrs", u"ms",   u"miss", u"mx", u"dr",  u"prof", u"sir", u"dame", u"lady",
           u"lord", u"rev", u"herr", u"frau", u"sr", u"sra", u"srta", u"m",   u"mme",  u"mlle"};
    // Stays false when the column has no filled cell, so an empty "Title" column still counts as
    // the job title. With "Mr." and "Dr" the result is true; a single "Engineer" makes it false at
    // once.
    bool any = false;
    for (const QStringList &row : rows) {
        // A row shorter than the header yields an empty string here and is skipped like a blank
        // cell.
        const QString key = headerKey(row.value(column));
        if (key.isEmpty())
            continue;
        if (std::none_of(std::begin(kForms), std::end(kForms), [&key](const char16_t *form) {
                return key == QStringView(form);
            }))
            return false;
        any = true;
    }
    return any;
}

} // namespace

void CImportColumns::Preselect(const QStringList &header, const std::vector<QStringList> &rows)
{
    // The header row may be longer or shorter than the preview. Before Reset there are no columns,
    // and nothing is assigned.
    const int columns = std::min(ColumnCount(), int(header.size()));
    // Unambiguous headers first, so that a "Job Title" further right still gets the title; a
    // bare "Title" then only where its cells are not forms of address.
    for (const bool titles : {false, true}) {
        // With the headers "Title" and "Job Title", the first round skips column 0 and gives
        // column 1 the job title; in the second round Choose refuses column 0, because the field
        // is taken.
        for (int column = 0; column < columns; ++column) {
            if (isAmbiguousTitle(header[column]) != titles
                || (titles && holdsFormsOfAddress(rows, column)))
                continue;
            // The result of Choose is ignored on purpose: for "Phone" followed by "Telephone" its
            // refusal is what leaves the field with the first column.
            if (const Field *field = byHeader(header[column]))
                Choose(column, field->command);
        }
    }
}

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
    return findField([command](const Field &f) { return f.command == command; });
}

// Gives null for an unassigned column, since kUnassignedLabel is not among the labels in the
// table.
const CImportColumns::Field *CImportColumns::byLabel(const QString &title)
{
    return findField([&title](const Field &f) { return LoadContactString(f.label) == title; });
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
    // The new field is tested before the old one is freed, so choosing the field a column already
    // holds returns false and changes nothing.
    if (column < 0 || column >= ColumnCount() || !IsEnabled(command))
        return false;
    // Moving a column from e-mail (bit 2) to company (bit 0) with the rest free takes the mask
    // from 0xFFFB to 0xFFFF here, and to 0xFFFE below.
    if (const Field *old = byLabel(m_titles[column]))
        m_mask |= 1u << old->bit;
    if (command == kIgnoreCommand) {
        m_titles[column] = LoadContactString(kUnassignedLabel);
        return true;
    }
    // Cannot be null: IsEnabled has already turned down commands that are not in the table.
    const Field *field = byCommand(command);
    m_titles[column] = LoadContactString(field->label);
    m_mask &= ~(1u << field->bit);
    return true;
}

bool CImportColumns::Apply(CXLSSheet &sheet) const
{
    // Collected in a local array first, so that the sheet keeps its old columns when no field is
    // assigned.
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
