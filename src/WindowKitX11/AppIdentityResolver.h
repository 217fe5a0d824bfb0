#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "Platform/DesktopEntryIndex.h"

namespace qv::windowkit {

struct WindowDetails;

/// Names the application that owns a window. Its bundle identifier is its desktop-file id: _GTK_APPLICATION_ID,
/// else _KDE_NET_WM_DESKTOP_FILE, else the entry whose StartupWMClass is the WM_CLASS class (or instance); failing
/// all three, the WM_CLASS class itself. Its name is that desktop entry's Name, else the WM_CLASS class, else the
/// process's command name.
class AppIdentityResolver final {
public:
    struct Identity {
        std::optional<QString> bundleID;
        QString name;
        friend bool operator==(const Identity&, const Identity&) = default;
    };
    /// The command name of a process; empty when unknown.
    using ProcessName = std::function<QString(qint32 pid)>;

    explicit AppIdentityResolver(platform::DesktopEntryIndex index = platform::DesktopEntryIndex(),
                                 ProcessName processName = commandName);

    /// /proc/<pid>/comm without its line end.
    static QString commandName(qint32 pid);

    /// Picks up desktop entries installed or removed since the last pass.
    void beginPass();
    /// Needs the window's Ownership and Naming parts.
    Identity resolve(const WindowDetails& window) const;

private:
    platform::DesktopEntryIndex m_index;
    ProcessName m_processName;
};

}  // namespace qv::windowkit
