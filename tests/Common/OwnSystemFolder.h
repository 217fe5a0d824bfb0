#pragma once

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QString>
#include <QTemporaryDir>

#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace qv::test {

/// As root (CI), the suite installs its document applications into the system's folder, /opt/quorvelle/apps, and
/// looks for them there: this process, and every program it starts from now on, sees `folder` as /opt, in a mount
/// namespace of its own, so that no test leaves an application behind nor finds one the machine has. Does nothing
/// for another user, who cannot write /opt. False, with the reason, when the folder cannot be put in place.
inline bool useOwnSystemFolder(const QTemporaryDir& folder, QString* problem)
{
    if (::geteuid() != 0)
        return true;
    if (!folder.isValid() || ::unshare(CLONE_NEWNS) != 0
        || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount(FileNameCodec::encode(folder.path()).constData(), "/opt", nullptr, MS_BIND, nullptr) != 0) {
        if (problem)
            *problem =
                QStringLiteral("no /opt of the test's own: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

}  // namespace qv::test
