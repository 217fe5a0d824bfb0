#pragma once

#include <functional>
#include <memory>

#include <QList>
#include <QString>
#include <QStringList>

namespace qv {
class Module;
}

namespace qv::agent {

struct ModuleServices;

/// Builds one module over the delegate's services.
using ModuleFactory = std::function<std::shared_ptr<Module>(const ModuleServices&)>;

/// A module of the agent, keyed by its id, as the program hands it to the delegate.
struct BuiltInModule {
    QString id;
    ModuleFactory make;
};

namespace BuiltInModules {

/// The nine module ids in the order of the registry, the status menu and every list over the registry.
const QStringList& order();

/// The given factories in that order whatever order they came in; a factory of an id outside the nine, or a
/// second one for an id, is left out and logged.
QList<BuiltInModule> inRegistrationOrder(const QList<BuiltInModule>& given);

}  // namespace BuiltInModules

}  // namespace qv::agent
