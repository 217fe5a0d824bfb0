#include "Agent/AgentApp.h"

int main(int argc, char** argv)
{
    // Each module's factory joins this list when the module exists.
    const QList<qv::agent::BuiltInModule> modules;
    return qv::agent::AgentApp::main(argc, argv, modules);
}
