// SANE's backends read the device on a thread of their own, which asks for asynchronous
// cancellation and is ended with pthread_cancel: the test backend's reader is cancelled at
// every page's end. An asynchronous cancel may strike it inside malloc, free or one of the
// sanitizers' interceptors, and the lock it held there stays taken for good: the next
// allocation or thread start in the program waits for ever (a program that cancels such a
// thread in a loop hangs within seconds, with or without a sanitizer).
//
// The programs that scan through the test backend keep every thread's cancellation deferred.
// The test backend's reader meets a cancellation point at each write to its pipe and each
// delay, so a cancel still ends it there, where it holds no lock. Not for the shipped
// programs: a real device's reader may wait in calls that are no cancellation point.

#include <dlfcn.h>
#include <pthread.h>

extern "C" int pthread_setcanceltype(int type, int *oldType)
{
    using SetCancelType = int (*)(int, int *);
    static const auto next
        = reinterpret_cast<SetCancelType>(dlsym(RTLD_NEXT, "pthread_setcanceltype"));
    return next(type == PTHREAD_CANCEL_ASYNCHRONOUS ? PTHREAD_CANCEL_DEFERRED : type, oldType);
}
