// qvctl: starts the program that runs the line, in the same process (its id, arguments, environment, signal mask
// and open files unchanged): qvctl-search for a search (it hands the searches it does not run to qvctl-core),
// qvctl-core for the other lines that need QtCore alone (CoreLines.h), qvctl-all for every other. They
// lie beside this program. Only the C library: its own start is a fraction of a millisecond.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "CoreLines.h"

int main(int argc, char** argv)
{
    const char* program = qvctl::searchLine(argc, argv) ? "qvctl-search"
                          : qvctl::coreLine(argc, argv) ? "qvctl-core"
                                                        : "qvctl-all";
    // This program's folder from the kernel's link rather than argv[0], which a caller may set to anything; argv[0]'s
    // where /proc is not mounted.
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0)
        path[n] = '\0';
    else if (argv[0] && std::strlen(argv[0]) < sizeof path)
        std::strcpy(path, argv[0]);
    else
        path[0] = '\0';
    char* slash = std::strrchr(path, '/');
    if (!slash || size_t(slash + 1 - path) + std::strlen(program) >= sizeof path) {
        std::fprintf(stderr, "qvctl: cannot find the folder of %s\n", program);
        return 127;
    }
    std::strcpy(slash + 1, program);
    // argv[0] stays as given: Qt names the application after it.
    ::execv(path, argv);
    std::fprintf(stderr, "qvctl: cannot start %s: %s\n", path, std::strerror(errno));
    return 127;
}
