#pragma once

#include <optional>

#include <QStringList>

#include "ClipboardX11/SystemPasteboardReader.h"

namespace qv::windowkit {
class WindowService;
}

namespace qv::clipboard {

/// Names the application a copy comes from by the selection owner's process and the windows the window service
/// lists for it: the active window where it is that process's (one process may show several applications), else
/// its first listed window with a name. A process without such a window (a command-line program copying from a
/// terminal) names none: the application in front is never taken for the owner. Main thread; `windows` outlives
/// the lookup.
SystemPasteboardReader::SourceLookup ownerSource(windowkit::WindowService& windows);

}  // namespace qv::clipboard
