#include "WindowKitX11/X11OnScreenIDs.h"

#include "WindowKitX11/X11WindowService.h"

namespace qv::windowkit {

std::function<QSet<quint32>()> x11OnScreenIDs(X11WindowService& service)
{
    return [&service] {
        QSet<quint32> ids;
        for (const WindowInfo& info : service.windows()) {
            if (info.handle.id && info.isOnCurrentSpace && !info.isMinimized)
                ids.insert(*info.handle.id);
        }
        return ids;
    };
}

}  // namespace qv::windowkit
