#pragma once

#include <optional>

#include <QSet>
#include <QString>

#include "ExplorerCore/ContentClass.h"
#include "ExplorerCore/ExplorerSettings.h"
#include "ExplorerCore/FolderTemplate.h"
#include "ExplorerCore/GroupField.h"
#include "ExplorerCore/ListingSortOrder.h"
#include "ExplorerCore/SelectionKind.h"
#include "ExplorerCore/ViewMode.h"

namespace qv::explorer {

/// What command availability is computed from, filled by the window; compared field by field.
struct CommandContext {
    SelectionKind::Value selection = SelectionKind::None{};
    QString folder;
    bool isFolderWritable = false;
    /// The shown folder is a trash or lies inside one: nothing is created or pasted there.
    bool isInTrash = false;
    bool clipboardHasContent = false;
    bool isSearching = false;
    qint64 itemCount = 0;
    bool canGoBack = false;
    bool canGoForward = false;
    bool canGoUp = false;
    bool canUndo = false;
    ViewMode viewMode = ViewMode::details;
    ListingSortOrder sort;
    GroupField groupField = GroupField::none;
    ExplorerSettings settings;
    bool isFavorite = false;
    std::optional<FolderTemplate> folderTemplate;
    QSet<ContentClass> selectionTypes;
    bool canRestore = false;
    bool trashHasItems = false;
    bool isPickingFolder = false;
    bool canRedo = false;
    std::optional<QString> undoLabelKey;
    std::optional<QString> redoLabelKey;
    bool isRenaming = false;
    bool selectionIsPlainText = false;
    std::optional<QString> ejectableVolume;

    /// No selection, `folder` writable, the details view by name ascending without grouping, the default
    /// settings, and nothing else.
    static CommandContext neutral(const QString& folder);
    bool operator==(const CommandContext&) const = default;
};

}  // namespace qv::explorer
