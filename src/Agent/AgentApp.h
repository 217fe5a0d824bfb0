#pragma once

#include <optional>

#include <QList>

#include "Agent/AppDelegate.h"
#include "Agent/BuiltInModules.h"

namespace qv::agent {

/// The agent's entry point, over the modules the program carries.
struct AgentApp {
    static int main(int argc, char** argv, const QList<BuiltInModule>& modules);
    /// The X11 window layer the agent runs on (service, observer, captures, icons, usable screens); none when
    /// the display cannot be reached. Also for tools that run a module as the agent would.
    static std::optional<AppDelegate::WindowLayer> x11WindowLayer();
};

}  // namespace qv::agent
