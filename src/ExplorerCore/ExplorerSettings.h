#pragma once

#include <optional>

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include "ExplorerCore/CommandSurface.h"
#include "ExplorerCore/GroupField.h"
#include "ExplorerCore/IconStyle.h"
#include "ExplorerCore/ListingSortOrder.h"
#include "ExplorerCore/OpenTarget.h"
#include "ExplorerCore/RecentFileActivation.h"
#include "ExplorerCore/SearchOptions.h"
#include "ExplorerCore/SectionExpansion.h"
#include "ExplorerCore/ViewMode.h"
#include "QuorvelleCore/Foundation/Json.h"

namespace qv::explorer {

/// The explorer's settings record, JSON under `key()` in the suite domain, read and written by every browse
/// window, the agent's explorer pane and the tree, each possibly of another version. Decoding is lenient member
/// by member: a missing member keeps its default, a bad one keeps it with the "ignorada" line, and a nested
/// value that fails its own decoding keeps its default whole. Members this version does not know, and
/// "backspaceBehavior", which no part of the explorer reads, are kept as read and written back unchanged.
struct ExplorerSettings {
    static QString key() { return QStringLiteral("explorer.settings"); }
    static constexpr int recentsLimitMinimum = 1;
    static constexpr int recentsLimitMaximum = 50;
    static ExplorerSettings defaults() { return {}; }

    OpenTarget openTarget = OpenTarget::sameWindow;
    /// An absolute path.
    std::optional<QString> startFolder;
    bool opensOnSingleClick = false;
    bool showsTree = true;
    bool showsPreview = false;
    bool showsPreviewDetails = false;
    ViewMode defaultViewMode = ViewMode::details;
    IconStyle iconStyle = IconStyle::byType;
    bool showsExtensions = true;
    ListingFilter filter;
    bool usesCheckboxes = false;
    bool showsRecentFiles = true;
    bool showsRecentFolders = true;
    SectionExpansion recentFilesExpansion = SectionExpansion::expanded;
    SectionExpansion recentFoldersExpansion = SectionExpansion::expanded;
    RecentFileActivation recentFileDoubleClick = RecentFileActivation::reveal;
    int recentsLimit = 10;
    bool showsTooltips = true;
    bool showsStatusBar = true;
    SearchOptions search;
    CommandSurface commandSurface = CommandSurface::commandBar;
    bool ribbonCollapsed = false;
    bool showsVolumeTrashItems = true;
    GroupField groupField = GroupField::none;
    ListingSortOrder defaultSort;

    /// A copy with `recentsLimit` clamped into its range.
    ExplorerSettings validated() const;

    /// The known members in declaration order, then the kept ones.
    QJsonValue toJson() const;
    /// Fails only when the value is not a JSON object.
    static json::Decoded<ExplorerSettings> fromJson(const QJsonValue& value);
    /// What the record keeps without reading: "backspaceBehavior" and every member it does not know.
    const QJsonObject& keptMembers() const { return m_kept; }

    bool operator==(const ExplorerSettings&) const = default;

private:
    QJsonObject m_kept;
};

}  // namespace qv::explorer
