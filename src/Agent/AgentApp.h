#pragma once

#include <QList>

#include "Agent/BuiltInModules.h"

namespace qv::agent {

/// The agent's entry point, over the modules the program carries.
struct AgentApp {
    static int main(int argc, char** argv, const QList<BuiltInModule>& modules);
};

}  // namespace qv::agent
