/*
 * Writes contacts as CSV to a stream the caller has opened and still owns. The header line comes
 * from the string table, each row from the contact's own ExportCSV. The first failed write ends
 * the export with 0, and what was written before it stays in the stream.
 */
#include "CsvExport.h"

#include "ContactItem.h"
#include "ContactsModule.h"

#include "platform/text/CodePage.h"

int ExportContactsCSV(FILE *file, const QList<const CContactItem *> &selected)
{
    if (!file)
        return 0;
    // First name, last name, display name, company, department, title, address, postal code,
    // home fax, business fax, other fax, home phone, business phone, mobile, e-mail, remark.
    static const unsigned kLabels[] = {50067,
                                       50071,
                                       50068,
                                       50053,
                                       50055,
                                       50073,
                                       50080,
                                       50081,
                                       50069,
                                       50056,
                                       50079,
                                       50070,
                                       50075,
                                       50072,
                                       50054,
                                       50082};
    QStringList labels;
    for (unsigned id : kLabels)
        labels.append(LoadContactString(id));
    const QByteArray header = ToAnsi(labels.join(u',') + QStringLiteral("\r\n"), UserLanguage());
    // Sizes are counted in bytes after the conversion, as a double-byte code page can need more
    // bytes than there are characters.
    if (std::fwrite(header.constData(), 1, static_cast<size_t>(header.size()), file)
        != static_cast<size_t>(header.size()))
        return 0;
    // The signed index lets an empty selection start at -1, giving only the header and 1.
    for (qsizetype i = selected.size() - 1; i >= 0; --i) {
        if (selected[i] && !selected[i]->ExportCSV(file))
            return 0;
    }
    return 1;
}
