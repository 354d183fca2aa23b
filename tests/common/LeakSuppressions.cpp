// Fontconfig keeps a cache for the life of the process, which LeakSanitizer reports when a
// widget test ends. The hook is read by LeakSanitizer at exit.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
