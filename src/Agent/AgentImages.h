#pragma once

#include <QIcon>

namespace qv::agent {

/// The agent's own images: the suite's application icon (the modules' symbols are drawn by the shared symbol table).
struct AgentImages {
    /// Makes the agent's resource available. Later calls do nothing.
    static void load();
    /// The suite's application icon: the installed bundle's own, else the agent's drawing.
    static QIcon applicationIcon();
};

}  // namespace qv::agent
