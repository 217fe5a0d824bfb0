#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

namespace qv::explorer {

/// Whether the desktop's workspace-switching shortcuts take Control+Left or Control+Right, which the listing
/// would otherwise use. Read from GSettings `org.gnome.desktop.wm.keybindings` through the reader the caller
/// passes (the program's GSettings access, main thread only); a desktop without that schema takes nothing.
class SpaceSwitchShortcuts final {
public:
    SpaceSwitchShortcuts() = delete;

    static inline const QString schema = QStringLiteral("org.gnome.desktop.wm.keybindings");
    static inline const QString leftKey = QStringLiteral("switch-to-workspace-left");
    static inline const QString rightKey = QStringLiteral("switch-to-workspace-right");

    /// A string-list key of a schema; none when the schema or the key is missing.
    using Reader = std::function<std::optional<QStringList>(const QString& schema, const QString& key)>;

    static bool currentlyTakeControlArrows(const Reader& read);
    /// One accelerator such as "<Control>Left": Control with Left or Right and no other modifier.
    static bool isControlArrow(const QString& accelerator);
};

}  // namespace qv::explorer
