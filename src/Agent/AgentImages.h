#pragma once

#include <QIcon>

namespace qv::agent {

/// The agent's own images: the drawings of its modules' symbols, which the symbol table finds beside its own,
/// and the suite's application icon.
struct AgentImages {
    /// Makes the modules' symbol drawings available; before the first of them is drawn (the table keeps what it
    /// rendered once). Later calls do nothing.
    static void load();
    /// The suite's application icon: the installed bundle's own, else the agent's drawing.
    static QIcon applicationIcon();
};

}  // namespace qv::agent
