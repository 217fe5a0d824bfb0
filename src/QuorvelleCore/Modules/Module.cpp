#include "QuorvelleCore/Modules/Module.h"

namespace qv {

Module::Module(QObject* parent) : QObject(parent) {}

Module::~Module() = default;

QString Module::displayNameKey() const
{
    return QStringLiteral("module.") + id() + QStringLiteral(".name");
}

Expected<void, SuiteError> Module::userEnabled()
{
    return start();
}

void Module::userDisabled()
{
    stop();
}

QList<HotkeyClaim> Module::hotkeys() const
{
    return {};
}

QList<OnboardingItem> Module::onboardingItems() const
{
    return {};
}

bool Module::hasPreferencesPane() const
{
    return false;
}

QWidget* Module::makePreferencesPane(const ModulePaneContext& /*context*/, QWidget* /*parent*/)
{
    return nullptr;
}

QList<QAction*> Module::menuItems(QObject* /*parent*/)
{
    return {};
}

void Module::hotkeyFired(const HotkeyClaim& /*claim*/) {}

void Module::setHotkey(const HotkeyBinding& /*binding*/, const QString& /*actionID*/) {}

bool Module::wantsAutomaticRestart() const
{
    return false;
}

SatelliteDockPinnable* Module::dockPinnable()
{
    return nullptr;
}

SatelliteOpenable* Module::satelliteOpenable()
{
    return nullptr;
}

TrashAccessReporting* Module::trashAccessReporting()
{
    return nullptr;
}

SatelliteErrorReporting* Module::satelliteErrorReporting()
{
    return nullptr;
}

LidClosedHoldReporting* Module::lidClosedHoldReporting()
{
    return nullptr;
}

}  // namespace qv

#include "moc_Module.cpp"
