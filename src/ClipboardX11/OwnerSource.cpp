#include "ClipboardX11/OwnerSource.h"

#include "WindowKit/WindowService.h"

namespace qv::clipboard {

namespace {

void addOnce(QStringList& ids, const std::optional<QString>& id)
{
    if (id && !id->isEmpty() && !ids.contains(*id))
        ids.append(*id);
}

}  // namespace

SystemPasteboardReader::SourceLookup ownerSource(windowkit::WindowService& windows)
{
    return [&windows](std::optional<qint64> ownerPid) {
        SystemPasteboardReader::Source s;
        const std::optional<windowkit::WindowInfo> focused = windows.focusedWindow();
        if (focused)
            s.frontmostBundleID = focused->bundleID;
        // Without a process (a client on another machine, or one that claims none where the server does not name
        // it) nothing names the owner.
        if (!ownerPid || *ownerPid <= 0)
            return s;
        std::optional<windowkit::WindowInfo> named;
        if (focused && focused->handle.ownerPID == *ownerPid && !focused->appName.isEmpty())
            named = focused;
        for (const windowkit::WindowInfo& info : windows.windows()) {
            if (info.handle.ownerPID != *ownerPid)
                continue;
            addOnce(s.ownerBundleIDs, info.bundleID);
            if (!named && !info.appName.isEmpty())
                named = info;
        }
        if (named) {
            s.bundleID = named->bundleID;
            s.name = named->appName;
        }
        return s;
    };
}

}  // namespace qv::clipboard
