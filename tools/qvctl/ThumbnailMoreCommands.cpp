// The qvctl thumbs subcommands kept outside ThumbnailCommands.cpp; every name not known there ends here.

#include "Commands.h"

namespace qvctl {

int thumbsMore(const QStringList& args)
{
    err(QStringLiteral("qvctl thumbs: unknown subcommand %1").arg(args.value(0)));
    return 1;
}

}  // namespace qvctl
