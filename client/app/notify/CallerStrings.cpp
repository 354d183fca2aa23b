/*
 * Holds a single pending caller; one lock covers number and name, so Take gets both from the same
 * Set, and a newer Set replaces an untaken one.
 */
#include "CallerStrings.h"

#include <mutex>
#include <utility>

namespace {

std::mutex g_lock;
QString g_number;
QString g_name;

} // namespace

void CCallerStrings::Set(const QString &number, const QString &name)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_number = number;
    g_name = name;
}

void CCallerStrings::Take(QString *number, QString *name)
{
    std::lock_guard<std::mutex> guard(g_lock);
    *number = std::exchange(g_number, QString());
    *name = std::exchange(g_name, QString());
}
