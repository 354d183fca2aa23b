/*
 * Polls the lock keys and writes their texts into the panes. The constructor sizes the panes and
 * starts the timer; each tick runs Refresh, which passes the reader's state through Texts and sets
 * a label only where its text differs.
 */
#include "LockKeyPanes.h"

#include <QLabel>

CLockKeyPanes::CLockKeyPanes(QLabel *caps, QLabel *num, QLabel *scroll, Reader reader)
    : QObject(caps)
    , m_panes{caps, num, scroll}
    , m_reader(std::move(reader))
{
    // Each pane is as wide as its text, so that the bar does not move when a key changes.
    const std::array<QString, 3> widest = Texts(LockKeys{true, true, true});
    // A pane may be null from the start, or become null when its label is destroyed, so each use
    // tests it.
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i])
            m_panes[i]->setMinimumWidth(m_panes[i]->fontMetrics().horizontalAdvance(widest[i])
                                        + 2 * m_panes[i]->margin() + 4);
    m_timer.setInterval(kPollMs);
    connect(&m_timer, &QTimer::timeout, this, &CLockKeyPanes::Refresh);
    m_timer.start();
    Refresh();
}

std::array<QString, 3> CLockKeyPanes::Texts(const std::optional<LockKeys> &keys)
{
    if (!keys)
        return {};
    return {keys->caps ? QStringLiteral("CAP") : QString(),
            keys->num ? QStringLiteral("NUM") : QString(),
            keys->scroll ? QStringLiteral("SCRL") : QString()};
}

void CLockKeyPanes::Refresh()
{
    // An empty reader counts as an unreadable state and blanks the panes.
    const std::array<QString, 3> texts = Texts(m_reader ? m_reader() : std::nullopt);
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i] && m_panes[i]->text() != texts[i])
            m_panes[i]->setText(texts[i]);
}
