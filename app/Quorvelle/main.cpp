#include "Agent/AgentApp.h"
#include "ClipboardX11/ClipboardModuleFactory.h"
#include "DockPreview/DockPreviewModuleFactory.h"
#include "Energy/EnergySystem.h"
#include "QuorvelleUI/ModuleServices.h"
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
    };
    return qv::agent::AgentApp::main(argc, argv, modules);
}
