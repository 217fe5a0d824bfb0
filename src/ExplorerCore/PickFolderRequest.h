#pragma once

#include <optional>

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "ExplorerCore/SelectionKind.h"

namespace qv::explorer {

/// The agent's request that the explorer pick a folder: the signed notification with {"target": raw value}, or
/// the launch option followed by the raw value when the explorer is not running.
class PickFolderRequest final {
public:
    PickFolderRequest() = delete;

    static constexpr char notificationName[] = "app.quorvelle.explorer.pickFolder";
    static constexpr char targetKey[] = "target";
    static constexpr char launchOption[] = "--pick-folder";

    enum class Target { startFolder };

    static QString rawValue(Target target);
    static QJsonObject userInfo(Target target);
    static QStringList launchArguments(Target target);
    /// None when "target" is missing, not a text or names no target.
    static std::optional<Target> target(const QJsonObject& payload);
    /// The target after the first launch option; none when the option is absent, last, or names no target.
    static std::optional<Target> target(const QStringList& arguments);
    /// The selected item when the selection is one folder or one volume and it is given, else the open folder.
    static QString chosenFolder(const SelectionKind::Value& selection, const std::optional<QString>& selected,
                                const QString& open);
};

}  // namespace qv::explorer
