#pragma once

#include <QUrl>

namespace qv::platform::DesktopOpener {

/// Opens `url` with the desktop's handler (xdg-open, never a shell). Started through `ChildProcess`, not
/// QDesktopServices, so that the opened program does not inherit the caller's blocked termination signals and
/// still ends at logout. False, and logged, when xdg-open could not be started.
[[nodiscard]] bool open(const QUrl& url);

}  // namespace qv::platform::DesktopOpener
