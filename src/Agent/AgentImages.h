#pragma once

#include <QIcon>

namespace qv::agent {

/// The agent's own images: drawings of its modules' symbols, under the icon names the symbol table gives them, for
/// sessions whose icon theme lacks those icons; and the suite's application icon.
struct AgentImages {
    /// Adds the modules' drawings to the icon lookup, after the theme. Later calls do nothing.
    static void load();
    /// The suite's application icon: the installed bundle's own, else the agent's drawing.
    static QIcon applicationIcon();
};

}  // namespace qv::agent
