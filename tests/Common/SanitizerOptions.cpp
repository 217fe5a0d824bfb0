// Defaults for executables built with the sanitizers outside scripts/test --sanitize: system libraries keep
// allocations for the life of the process, so leaks are not ours to judge; any finding stops the test.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0:abort_on_error=1";
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}
