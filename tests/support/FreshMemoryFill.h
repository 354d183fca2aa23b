#pragma once

// While a FreshMemoryFill is alive, every block malloc hands out (on any thread) is filled with
// its byte before the caller sees it. Running the same code under two fills and comparing what
// it made shows whether it left part of its own memory unwritten. Needs the allocator hooks of
// AddressSanitizer; Available() is false in a build without them (nothing is filled then).

#include <atomic>
#include <cstddef>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define ORVANE_FRESH_MEMORY_FILL 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANE_FRESH_MEMORY_FILL 1
#endif
#endif

#ifdef ORVANE_FRESH_MEMORY_FILL
// The sanitizer runtime's own declaration (sanitizer/allocator_interface.h, which GCC does not
// install).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void *,
                                                                          size_t),
                                                         void (*onFree)(const volatile void *));
#endif

class FreshMemoryFill
{
public:
    explicit FreshMemoryFill(unsigned char byte)
    {
        Install();
        Fill().store(int(byte));
    }
    ~FreshMemoryFill() { Fill().store(-1); }
    FreshMemoryFill(const FreshMemoryFill &) = delete;
    FreshMemoryFill &operator=(const FreshMemoryFill &) = delete;

    static bool Available()
    {
#ifdef ORVANE_FRESH_MEMORY_FILL
        return true;
#else
        return false;
#endif
    }

private:
    static std::atomic<int> &Fill()
    {
        static std::atomic<int> fill{-1};
        return fill;
    }
#ifdef ORVANE_FRESH_MEMORY_FILL
    static void OnMalloc(const volatile void *block, size_t size)
    {
        const int byte = Fill().load(std::memory_order_relaxed);
        if (byte >= 0 && block)
            std::memset(const_cast<void *>(block), byte, size);
    }
    static void OnFree(const volatile void *) {}
#endif
    static void Install()
    {
#ifdef ORVANE_FRESH_MEMORY_FILL
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree)
                                      != 0;
        (void) installed;
#endif
    }
};
