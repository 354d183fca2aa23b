#pragma once

#include <memory>
#include <typeinfo>
#include <utility>

// A heap block carried in a message's lParam. The message owns it: a handler that keeps the
// block takes it (MSG::TakePayload); otherwise it is freed when the message is done with, and
// a message that is never delivered (target gone, queue closed, post refused) frees it too.
// Payloads never leave the process: a post with a payload to another process fails.
class CPayload
{
public:
    CPayload() = default;
    template<class T>
    explicit CPayload(std::unique_ptr<T> block)
        : m_block(block.release())
        , m_free([](void *p) { delete static_cast<T *>(p); })
        , m_type(&typeid(T))
    {}
    CPayload(CPayload &&other) noexcept { *this = std::move(other); }
    CPayload &operator=(CPayload &&other) noexcept
    {
        if (this != &other) {
            Reset();
            m_block = std::exchange(other.m_block, nullptr);
            m_free = std::exchange(other.m_free, nullptr);
            m_type = std::exchange(other.m_type, nullptr);
        }
        return *this;
    }
    CPayload(const CPayload &) = delete;
    CPayload &operator=(const CPayload &) = delete;
    ~CPayload() { Reset(); }

    void *Get() const { return m_block; }
    explicit operator bool() const { return m_block != nullptr; }

    // The block as T, handed over to the caller; null when empty or of another type (the block
    // then stays with the payload).
    template<class T>
    std::unique_ptr<T> Take()
    {
        if (!m_block || *m_type != typeid(T))
            return {};
        m_free = nullptr;
        m_type = nullptr;
        return std::unique_ptr<T>(static_cast<T *>(std::exchange(m_block, nullptr)));
    }

    void Reset()
    {
        if (m_block && m_free)
            m_free(m_block);
        m_block = nullptr;
        m_free = nullptr;
        m_type = nullptr;
    }

private:
    void *m_block = nullptr;
    void (*m_free)(void *) = nullptr;
    const std::type_info *m_type = nullptr;
};

template<class T, class... Args>
CPayload MakePayload(Args &&...args)
{
    return CPayload(std::make_unique<T>(std::forward<Args>(args)...));
}
