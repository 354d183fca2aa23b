// What a test program that scans through SANE's "test" backend needs of it.
//
// SANE's backends read the device on a thread of their own, which asks for asynchronous
// cancellation and is ended with pthread_cancel: the test backend's reader is cancelled at
// every page's end. An asynchronous cancel may strike it inside malloc, free or one of the
// sanitizers' interceptors, and the lock it held there stays taken for good: the next
// allocation or thread start in the program waits for ever (a program that cancels such a
// thread in a loop hangs within a minute, with or without a sanitizer). These programs keep
// every thread's cancellation deferred. The test backend's reader meets a cancellation point
// at each write to its pipe and each delay, so a cancel still ends it there, where it holds no
// lock. Not for the shipped programs: a real device's reader may wait in calls that are no
// cancellation point.
//
// A reader cancelled in a write never frees its buffer. The backend stays loaded to the end, so
// that the leak check names the library that leaked (GuiTest.cpp lets that library's leaks
// through, and nothing else of SANE's).

#include <dlfcn.h>
#include <pthread.h>
#include <sane/sane.h>

#include <string>

extern "C" int pthread_setcanceltype(int type, int *oldType)
{
    using SetCancelType = int (*)(int, int *);
    static const auto next
        = reinterpret_cast<SetCancelType>(dlsym(RTLD_NEXT, "pthread_setcanceltype"));
    return next(type == PTHREAD_CANCEL_ASYNCHRONOUS ? PTHREAD_CANCEL_DEFERRED : type, oldType);
}

namespace {

// SANE's loader takes its backends from the "sane" folder beside libsane and unloads them in
// sane_exit; loaded here once more and never unloaded, the test backend's code stays mapped.
const bool kTestBackendKept = [] {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&sane_init), &info) == 0 || !info.dli_fname)
        return false;
    std::string path = info.dli_fname;
    path.erase(path.find_last_of('/') + 1);
    path += "sane/libsane-test.so.1";
    return dlopen(path.c_str(), RTLD_LAZY | RTLD_NODELETE) != nullptr;
}();

} // namespace
