#pragma once

#include <QSet>
#include <QStringList>

class QWidget;

// Reads a shown window the way a translator's reviewer would: every visible text (titles,
// labels, buttons, check and radio boxes, group box titles, tabs, list and table headers,
// combo items, menus) must be marked as a pseudo text (it came through the string tables), and
// must fit: the control at least as wide as its text needs, no visible sibling over it, nothing
// standing out of its parent. Each fault names the control and its text.
class LayoutAudit
{
public:
    explicit LayoutAudit(QWidget *window);

    // A control whose content is data (names, numbers, files, servers...), not a text: neither
    // its texts nor those of its children are read.
    LayoutAudit &Data(const QString &objectName);
    LayoutAudit &Data(QWidget *control);

    // Texts that are not marked.
    QStringList Unmarked() const;
    // Controls too small for their text, over a sibling or out of their parent.
    QStringList Cut() const;

private:
    bool IsData(const QWidget *w) const;
    QList<QWidget *> Shown() const;

    QWidget *m_window;
    QSet<QString> m_dataNames;
    QSet<const QWidget *> m_data;
};
