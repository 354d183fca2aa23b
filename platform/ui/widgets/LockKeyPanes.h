#pragma once

#include "LockKeyState.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>

class QLabel;

// Keeps three status-bar panes showing the lock keys: "CAP", "NUM" and "SCRL" while the key
// is on, empty while it is off or its state cannot be read. The state is read again every
// kPollMs (the keys change in other windows too).
class CLockKeyPanes : public QObject
{
public:
    using Reader = std::function<std::optional<LockKeys>()>;
    static constexpr int kPollMs = 300;

    // The panes are not owned; they belong to the status bar, as does this object.
    CLockKeyPanes(QLabel *caps, QLabel *num, QLabel *scroll, Reader reader = ReadLockKeys);

    // The three texts for a state, in the panes' order.
    static std::array<QString, 3> Texts(const std::optional<LockKeys> &keys);

    // Reads the state and updates the panes now.
    void Refresh();

private:
    std::array<QPointer<QLabel>, 3> m_panes;
    Reader m_reader;
    QTimer m_timer;
};
