// qvctl snap: the snapping geometry, drag scripts, groups and the engine without a display (SnapArgs.h and the
// Snap*Commands.cpp files by role), and the module's pieces on the display (SnapLiveCommands.cpp,
// SnapRunCommands.cpp, SnapPaneCommands.cpp, SnapProbeCommands.cpp), the settings record and its pane's models
// (SnapSettingsCommands.cpp). `qvctl snap --help` lists every verb.

#include "Commands.h"
#include "SnapArgs.h"

namespace qvctl {

Subcommand snapSubcommand()
{
    return {"snap",
            "snapping geometry, drag scripts, groups, the engine and the overview decision in compact JSON; the module "
            "on the display",
            {snapcli::geometryVerbs(), snapcli::dragVerbs(), snapcli::groupVerbs(), snapcli::engineVerbs(),
             snapProbeVerbs(), snapLiveVerbs(), snapRunVerbs(), snapPaneVerbs(), snapSettingsVerbs()}};
}

}  // namespace qvctl
