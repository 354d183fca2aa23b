// Preloaded into a program by bench_start_cpu: the program stops where its main would begin and
// writes what its start cost so far to the descriptor ORVANE_START_CPU_FD names, as
// "<CPU microseconds, user and system> <shared objects loaded>". Everything before main counts:
// the dynamic linker loading and relocating the libraries, and every constructor.
#include <dlfcn.h>
#include <link.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

int CountObject(dl_phdr_info *, size_t, void *count)
{
    ++*static_cast<int *>(count);
    return 0;
}

int StopHere(int, char **, char **)
{
    rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    const long long us = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL
                         + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    int objects = 0;
    ::dl_iterate_phdr(CountObject, &objects);
    const char *fd = std::getenv("ORVANE_START_CPU_FD");
    if (fd) {
        char line[64];
        const int length = std::snprintf(line, sizeof line, "%lld %d\n", us, objects);
        if (::write(std::atoi(fd), line, size_t(length)) != length)
            ::_exit(2);
    }
    ::_exit(0);
}

using MainFunction = int (*)(int, char **, char **);
using StartMain = int (*)(MainFunction, int, char **, void (*)(), void (*)(), void (*)(), void *);

} // namespace

// glibc's entry from _start to main: called with StopHere in place of the program's main.
extern "C" int __libc_start_main(MainFunction,
                                 int argc,
                                 char **argv,
                                 void (*init)(),
                                 void (*fini)(),
                                 void (*rtldFini)(),
                                 void *stackEnd)
{
    const auto next = reinterpret_cast<StartMain>(::dlsym(RTLD_NEXT, "__libc_start_main"));
    return next(StopHere, argc, argv, init, fini, rtldFini, stackEnd);
}
