#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The two lists of the distribute dialog without their widgets: the server's user accounts
// still available and those chosen to receive the faxes. A name is never in both lists, and
// never twice in one.
class CDistributeLists
{
public:
    // A new user list from the server: the available list becomes its names in the received
    // order, less those already chosen (and less repeats).
    void Fill(const QStringList &users);
    // Moves the names at these rows of one list to the end of the other; the rows of a name
    // that the target already holds just leave the source. Rows out of range are ignored.
    void Choose(std::vector<int> rows);
    void Unchoose(std::vector<int> rows);
    void ChooseAll();
    void UnchooseAll();

    const QStringList &Available() const { return m_available; }
    const QStringList &Chosen() const { return m_chosen; }
    // The receiver list of DISTRIBUTE_FAX: the chosen names joined by ",".
    QString Result() const { return m_chosen.join(u','); }

private:
    static void Move(QStringList &from, QStringList &to, std::vector<int> rows);

    QStringList m_available;
    QStringList m_chosen;
};
