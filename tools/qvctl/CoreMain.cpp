// qvctl-core: the lines of CoreLines.h, in a program that links QtCore and the explorer's model alone. It runs them
// as qvctl-all would (the same tables, application and output); any other line it hands to qvctl-all.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>

#include "Commands.h"
#include "CoreLines.h"
#include "Platform/FileNameCodec.h"

namespace {

// The same line run by qvctl-all beside this program; only when that cannot start, a message and exit 127.
int handOver(char** argv)
{
    QByteArray self(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), size_t(self.size()));
    if (n > 0 && n < self.size()) {
        self.truncate(n);
        const QByteArray all = self.left(self.lastIndexOf('/') + 1) + "qvctl-all";
        ::execv(all.constData(), argv);
    }
    std::fprintf(stderr, "qvctl: cannot start qvctl-all: %s\n", std::strerror(errno));
    return 127;
}

}  // namespace

int main(int argc, char** argv)
{
    const qvctl::Subcommand sub{
        "explorer", qvctl::kExplorerSummary, {qvctl::explorerSearchVerbs(), qvctl::explorerOperationVerbs()}};
    // A line whose verb these tables lack would read as unknown here: qvctl-all answers it.
    const qvctl::CoreLine* line = qvctl::coreLine(argc, argv);
    if (!line
        || !qvctl::verbNames(sub).contains(line->second
                                               ? QLatin1StringView(line->first) + u' ' + QLatin1StringView(line->second)
                                               : QString::fromLatin1(line->first)))
        return handOver(argv);
    QCoreApplication app(argc, argv);
    return qvctl::runSubcommand(sub, qv::FileNameCodec::arguments(argc, argv, 2));
}
