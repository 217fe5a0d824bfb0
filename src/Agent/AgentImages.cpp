#include "Agent/AgentImages.h"

#include "QuorvelleCore/Satellites/ApplicationBundle.h"
#include "QuorvelleCoreUI/BundleIcon.h"

// The drawings live in a static library: the resource has to be pulled in by name, outside any namespace.
static void initAgentImagesResource()
{
    Q_INIT_RESOURCE(AgentImages);
}

namespace qv::agent {

void AgentImages::load()
{
    static const bool loaded = [] {
        initAgentImagesResource();
        return true;
    }();
    Q_UNUSED(loaded);
}

QIcon AgentImages::applicationIcon()
{
    if (const auto bundle = ApplicationBundle::main())
        if (const auto icon = BundleIcon::of(bundle->path))
            return *icon;
    load();
    return QIcon(QStringLiteral(":/quorvelle/agent/AppIcon.svg"));
}

}  // namespace qv::agent
