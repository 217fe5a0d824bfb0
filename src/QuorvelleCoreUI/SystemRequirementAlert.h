#pragma once

#include "QuorvelleCore/Satellites/SystemRequirement.h"

namespace qv {

/// The first step of every program's entry point: returns when the program can run here; otherwise it
/// shows one critical alert in the suite language (when a display can be reached; the reason goes to
/// standard error in any case) and ends the process with status 1.
struct SystemRequirementAlert {
    static inline const QString titleKey = QStringLiteral("system.unsupported.title");
    static inline const QString messageKey = QStringLiteral("system.unsupported.message");
    static inline const QString quitKey = QStringLiteral("system.unsupported.quit");

    static void refuseUnsupportedSystem(SystemRequirement::Program program, int& argc, char** argv);
};

}  // namespace qv
