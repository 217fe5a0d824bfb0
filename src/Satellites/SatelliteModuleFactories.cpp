#include "Satellites/SatelliteModuleFactories.h"

#include "ExplorerCore/PickFolderRequest.h"
#include "QuorvelleCore/Satellites/SatelliteInstaller.h"
#include "QuorvelleUI/ModuleServices.h"
#include "Satellites/ExplorerFolderPicker.h"
#include "Satellites/ExplorerModule.h"
#include "Satellites/NotesModule.h"
#include "Satellites/PaintModule.h"
#include "Satellites/WorkspaceHandlerRegistrar.h"

namespace qv::satellites {

std::shared_ptr<Module> makeExplorerModule(const agent::ModuleServices& services)
{
    auto picker = std::make_shared<ExplorerFolderPicker>();
    auto pick = [picker](const QString& bundleID, std::function<void()> onFailure) {
        picker->request(explorer::PickFolderRequest::Target::startFolder, bundleID, std::move(onFailure));
    };
    return std::make_shared<ExplorerModule>(std::make_shared<SatelliteInstaller>(), services.settings,
                                            &ExplorerModule::rerurTrashProbe, std::move(pick));
}

std::shared_ptr<Module> makeNotesModule(const agent::ModuleServices& services)
{
    return std::make_shared<NotesModule>(std::make_shared<SatelliteInstaller>(),
                                         std::make_shared<WorkspaceHandlerRegistrar>(), services.settings,
                                         NotesModule::systemServices());
}

std::shared_ptr<Module> makePaintModule(const agent::ModuleServices& services)
{
    return std::make_shared<PaintModule>(std::make_shared<SatelliteInstaller>(),
                                         std::make_shared<WorkspaceHandlerRegistrar>(), services.settings);
}

}  // namespace qv::satellites
