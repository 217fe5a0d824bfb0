#include "QuorvelleCore/Modules/ModuleRegistry.h"

#include "QuorvelleCore/Foundation/MainThread.h"
#include "QuorvelleCore/Modules/Module.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCore/Settings/SettingsStore.h"

namespace qv {

ModuleRegistry::ModuleRegistry(SettingsStore& settings, QObject* parent) : QObject(parent), m_settings(settings) {}

ModuleRegistry::~ModuleRegistry() = default;

QList<std::shared_ptr<Module>> ModuleRegistry::all(ModuleKind kind) const
{
    QList<std::shared_ptr<Module>> out;
    for (const auto& m : m_modules)
        if (m->kind() == kind)
            out.append(m);
    return out;
}

std::shared_ptr<Module> ModuleRegistry::module(const QString& id) const
{
    const auto it = m_indexByID.constFind(id);
    return it == m_indexByID.constEnd() ? nullptr : m_modules.at(*it);
}

void ModuleRegistry::registerModule(std::shared_ptr<Module> module)
{
    QV_ASSERT_MAIN_THREAD();
    Q_ASSERT(module);
    const QString id = module->id();
    const auto it = m_indexByID.constFind(id);
    if (it == m_indexByID.constEnd()) {
        m_indexByID.insert(id, m_modules.size());
        m_modules.append(std::move(module));
        return;
    }
    const std::shared_ptr<Module> old = m_modules.at(*it);
    if (old->isRunning())
        old->stop();
    m_modules[*it] = module;
    if (isEnabled(id) && !module->isRunning())
        startIfPossible(*module);
}

bool ModuleRegistry::isEnabled(const QString& id) const
{
    return preferences().enabledModuleIDs.contains(id);
}

void ModuleRegistry::setEnabled(bool enabled, const QString& id, bool byUser)
{
    QV_ASSERT_MAIN_THREAD();
    const auto m = module(id);
    if (enabled) {
        if (m && !m->isRunning()) {
            const auto started = byUser ? m->userEnabled() : m->start();
            if (!started) {
                startFailed(id, started.error());
                return;
            }
        }
        setInEnabledSet(id, true);
        return;
    }
    if (m && m->isRunning()) {
        if (byUser)
            m->userDisabled();
        else
            m->stop();
    }
    setInEnabledSet(id, false);
}

void ModuleRegistry::startEnabled()
{
    QV_ASSERT_MAIN_THREAD();
    // A copy: a module may register a replacement while it starts.
    const auto modules = m_modules;
    for (const auto& m : modules) {
        if (!m->isRunning() && !isEnabled(m->id()) && m->wantsAutomaticRestart())
            setEnabled(true, m->id(), false);
    }
    for (const auto& m : modules) {
        if (m->isRunning() || !isEnabled(m->id()))
            continue;
        const auto started = m->start();
        if (!started)
            startFailed(m->id(), started.error());
    }
}

void ModuleRegistry::stopAll()
{
    QV_ASSERT_MAIN_THREAD();
    const auto modules = m_modules;
    for (const auto& m : modules)
        if (m->isRunning())
            m->stop();
}

RerurPreferences ModuleRegistry::preferences() const
{
    return m_settings.load(RerurPreferences::key, RerurPreferences{});
}

void ModuleRegistry::setInEnabledSet(const QString& id, bool enabled)
{
    auto prefs = preferences();
    if (enabled)
        prefs.enabledModuleIDs.insert(id);
    else
        prefs.enabledModuleIDs.erase(id);
    // The registry keeps no state of its own: a refused save (logged by the store) leaves the stored set.
    (void)m_settings.save(prefs, RerurPreferences::key);
}

void ModuleRegistry::startIfPossible(Module& module)
{
    const auto started = module.start();
    if (!started)
        startFailed(module.id(), started.error());
}

void ModuleRegistry::startFailed(const QString& id, const SuiteError& error)
{
    setInEnabledSet(id, false);
    Q_EMIT errorOccurred(id, error);
}

}  // namespace qv

#include "moc_ModuleRegistry.cpp"
