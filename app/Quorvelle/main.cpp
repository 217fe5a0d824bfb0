#include "Agent/AgentApp.h"
#include "ClipboardX11/ClipboardModuleFactory.h"
#include "DockPreview/DockPreviewModuleFactory.h"
#include "Energy/EnergySystem.h"
#include "PhonesUI/PhonesModuleFactory.h"
#include "QuorvelleUI/ModuleServices.h"
#include "Satellites/SatelliteModuleFactories.h"
#include "Snap/SnapModuleFactory.h"
#include "SwitcherX11/SwitcherModuleFactory.h"

int main(int argc, char** argv)
{
    // Each module's factory joins this list when the module exists.
    const QList<qv::agent::BuiltInModule> modules{
        {QStringLiteral("clipboard"),
         [](const qv::agent::ModuleServices& services) { return qv::clipboard::makeClipboardModule(services); }},
        {QStringLiteral("snap"),
         [](const qv::agent::ModuleServices& services) { return qv::snap::makeSnapModule(services); }},
        {QStringLiteral("switcher"),
         [](const qv::agent::ModuleServices& services) { return qv::switcher::makeSwitcherModule(services); }},
        {QStringLiteral("dock"),
         [](const qv::agent::ModuleServices& services) { return qv::dockpreview::makeDockPreviewModule(services); }},
        {QStringLiteral("energy"),
         [](const qv::agent::ModuleServices& services) {
             return qv::energy::EnergySystem::makeModule(services.settings);
         }},
        {QStringLiteral("phones"),
         [](const qv::agent::ModuleServices& services) { return qv::phones::makePhonesModule(services); }},
        {QStringLiteral("explorer"),
         [](const qv::agent::ModuleServices& services) { return qv::satellites::makeExplorerModule(services); }},
        {QStringLiteral("notes"),
         [](const qv::agent::ModuleServices& services) { return qv::satellites::makeNotesModule(services); }},
        {QStringLiteral("paint"),
         [](const qv::agent::ModuleServices& services) { return qv::satellites::makePaintModule(services); }},
    };
    return qv::agent::AgentApp::main(argc, argv, modules);
}
