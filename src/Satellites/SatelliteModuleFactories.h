#pragma once

#include <memory>

namespace qv {
class Module;
namespace agent {
struct ModuleServices;
}
}  // namespace qv

namespace qv::satellites {

// The agent's three document-application modules over the delegate's services, each with its own installer
// and, for the editor and paint, its own default-handler registrar.
std::shared_ptr<Module> makeExplorerModule(const agent::ModuleServices& services);
std::shared_ptr<Module> makeNotesModule(const agent::ModuleServices& services);
std::shared_ptr<Module> makePaintModule(const agent::ModuleServices& services);

}  // namespace qv::satellites
