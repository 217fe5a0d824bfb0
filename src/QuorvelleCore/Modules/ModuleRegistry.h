#pragma once

#include <memory>

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/Modules/ModuleKind.h"

namespace qv {

class Module;
class SettingsStore;
struct RerurPreferences;

/// The agent's modules in registration order, and the switch that starts and stops them. Which modules
/// should run is not kept here but in the enabled set of the stored "rerur" record, read afresh for every
/// decision and saved after every change. Main thread only.
class ModuleRegistry final : public QObject {
    Q_OBJECT
public:
    /// `settings` must outlive the registry.
    explicit ModuleRegistry(SettingsStore& settings, QObject* parent = nullptr);
    ~ModuleRegistry() override;

    const QList<std::shared_ptr<Module>>& all() const { return m_modules; }
    QList<std::shared_ptr<Module>> all(ModuleKind kind) const;
    /// Null when no module has the id.
    std::shared_ptr<Module> module(const QString& id) const;

    /// Appends a new module without starting it. A module with a registered id replaces the old one at
    /// its position: the old one is stopped if it runs, and the new one is started if its id is enabled.
    void registerModule(std::shared_ptr<Module> module);
    /// Whether the stored enabled set holds the id, registered or not.
    bool isEnabled(const QString& id) const;
    /// Starts (userEnabled when `byUser`) or stops (userDisabled) a registered module, and records the choice
    /// in the enabled set. A module that fails to start leaves the set and is reported.
    void setEnabled(bool enabled, const QString& id, bool byUser);
    /// Starts the modules that want an automatic restart, then every enabled one; failures are reported and
    /// leave the set, and the loop goes on.
    void startEnabled();
    /// Stops every running module in registration order; the enabled set stays as it is.
    void stopAll();

Q_SIGNALS:
    /// Starting the module failed; its id has left the enabled set.
    void errorOccurred(const QString& moduleID, const qv::SuiteError& error);

private:
    RerurPreferences preferences() const;
    void setInEnabledSet(const QString& id, bool enabled);
    void startIfPossible(Module& module);
    void startFailed(const QString& id, const SuiteError& error);

    SettingsStore& m_settings;
    QList<std::shared_ptr<Module>> m_modules;
    QHash<QString, qsizetype> m_indexByID;
};

}  // namespace qv
