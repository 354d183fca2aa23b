#pragma once

#include <functional>
#include <utility>

// Puts a process-wide value back as it was when the scope began, whatever the test set it to
// or however the test ended: no setting leaks into the next test.
//
//   ScopedRestore<int> offset(&CLoginThread::PortOffset, &CLoginThread::SetPortOffset);
template<class T>
class ScopedRestore
{
public:
    template<class Get, class Set>
    ScopedRestore(Get get, Set set)
        : m_set(std::move(set))
        , m_saved(get())
    {}
    ~ScopedRestore() { m_set(m_saved); }
    ScopedRestore(const ScopedRestore &) = delete;
    ScopedRestore &operator=(const ScopedRestore &) = delete;

private:
    std::function<void(T)> m_set;
    T m_saved;
};

// Runs a reset when the scope ends (for hooks that have no getter and whose empty value is
// the product's own behaviour).
class ScopedReset
{
public:
    explicit ScopedReset(std::function<void()> reset)
        : m_reset(std::move(reset))
    {}
    ~ScopedReset()
    {
        if (m_reset)
            m_reset();
    }
    ScopedReset(const ScopedReset &) = delete;
    ScopedReset &operator=(const ScopedReset &) = delete;

private:
    std::function<void()> m_reset;
};
