#pragma once

// Qt hands a posted event from the posting thread to the receiving one under a lock inside
// QtCore, which is not built with ThreadSanitizer, so the sanitizer does not see that hand-off
// and takes everything the poster wrote before posting for a race. The poster releases the
// event and the receiver acquires it: the same order the lock gives, made visible. Nothing is
// done in other builds.
#if defined(__SANITIZE_THREAD__)
#define ORVANE_TSAN_HANDOFF 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORVANE_TSAN_HANDOFF 1
#endif
#endif

#ifdef ORVANE_TSAN_HANDOFF
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
inline void EventHandOffRelease(void *event)
{
    __tsan_release(event);
}
inline void EventHandOffAcquire(void *event)
{
    __tsan_acquire(event);
}
#else
inline void EventHandOffRelease(void *) {}
inline void EventHandOffAcquire(void *) {}
#endif
