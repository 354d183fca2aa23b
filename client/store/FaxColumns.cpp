/*
 * Builds the QString forms of the kColumns names on first use and hands out references to them,
 * which spares each statement the conversion. The column index is not checked and must be below
 * kColumnCount.
 */
#include "client/store/FaxColumns.h"

#include <QStringList>

namespace FaxColumns {

namespace {

struct Names
{
    QString plain[kColumnCount];
    QString parameter[kColumnCount];
    QString select;
};

const Names &All()
{
    // A local static, so C++ runs the initialiser once even with several threads.
    static const Names names = [] {
        Names n;
        QStringList list;
        for (size_t i = 0; i < kColumnCount; ++i) {
            n.plain[i] = QString::fromUtf16(kColumns[i].name);
            n.parameter[i] = u"[@"_qs + n.plain[i] + u"]"_qs;
            list << n.plain[i];
        }
        n.select = list.join(u", "_qs);
        return n;
    }();
    return names;
}

} // namespace

const QString &Name(size_t column)
{
    return All().plain[column];
}

const QString &ParameterName(size_t column)
{
    return All().parameter[column];
}

const QString &SelectList()
{
    return All().select;
}

} // namespace FaxColumns
