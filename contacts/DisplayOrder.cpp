/*
 * Builds the display-name candidates from a contact's name parts and company.
 */
#include "DisplayOrder.h"

QStringList CDisplayOrder::Choices(const QString &first, const QString &last, const QString &company)
{
    if (first.isEmpty() && last.isEmpty())
        return {};
    // kPreferred indexes this order; company variants go behind, so 0 to 3 stay put.
    const QStringList names = {first + last, last + first, first + u' ' + last, last + u' ' + first};
    QStringList choices = names;
    if (!company.isEmpty()) {
        for (const QString &name : names)
            choices.append(company + u' ' + name);
    }
    return choices;
}
