/*
 * Keeps user names in two ordered lists and moves them between the lists by row number. Fill()
 * rebuilds the available list and leaves the chosen one alone; choosing and unchoosing, whole or
 * in part, both go through Move().
 */
#include "DistributeLists.h"

#include <algorithm>

void CDistributeLists::Fill(const QStringList &users)
{
    m_available.clear();
    for (const QString &name : users) {
        if (!name.isEmpty() && !m_chosen.contains(name) && !m_available.contains(name))
            m_available << name;
    }
}

void CDistributeLists::Move(QStringList &from, QStringList &to, std::vector<int> rows)
{
    // Sorted rows keep the source order in the target, and a repeated row would remove a second
    // name. Rows {2, 0, 2} of A, B, C, D append A and C and leave B and D.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows) {
        if (row >= 0 && row < from.size() && !to.contains(from[row]))
            to << from[row];
    }
    // From the last row, so that the rows still to go keep their numbers.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (*it >= 0 && *it < from.size())
            from.removeAt(*it);
    }
}

void CDistributeLists::Choose(std::vector<int> rows)
{
    Move(m_available, m_chosen, std::move(rows));
}

void CDistributeLists::Unchoose(std::vector<int> rows)
{
    Move(m_chosen, m_available, std::move(rows));
}

void CDistributeLists::ChooseAll()
{
    std::vector<int> rows(size_t(m_available.size()));
    for (int i = 0; i < int(rows.size()); ++i)
        rows[size_t(i)] = i;
    Choose(std::move(rows));
}

void CDistributeLists::UnchooseAll()
{
    std::vector<int> rows(size_t(m_chosen.size()));
    for (int i = 0; i < int(rows.size()); ++i)
        rows[size_t(i)] = i;
    Unchoose(std::move(rows));
}
