#pragma once

#include <array>
#include <string_view>
#include <variant>

#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorer {

/// A keyboard action of the content pane.
struct ExplorerAction {
    enum class Direction { up, down, home, end };
    /// The actions without a value.
    enum class Command {
        open,
        rename,
        back,
        forward,
        up,
        selectAll,
        copy,
        cut,
        paste,
        undo,
        redo,
        deleteToTrash,
        deletePermanently,
        toggleCursor,
        toggleHidden,
        clearSelection,
        focusPathBar,
        refresh,
        newFolder,
        properties,
        quickLook,
    };
    struct MoveSelection {
        Direction direction;
        bool operator==(const MoveSelection&) const = default;
    };
    struct ExtendSelection {
        Direction direction;
        bool operator==(const ExtendSelection&) const = default;
    };
    /// The first item whose name begins with the character (lower-cased).
    struct JumpTo {
        QString character;
        bool operator==(const JumpTo&) const = default;
    };
    using Value = std::variant<MoveSelection, ExtendSelection, JumpTo, Command>;

    Value value;

    ExplorerAction(Value v) : value(std::move(v)) {}
    ExplorerAction(Command c) : value(c) {}
    bool operator==(const ExplorerAction&) const = default;

    /// "open", "moveSelection(up)", "extendSelection(end)", "jumpTo(a)".
    QString text() const;
};

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::ExplorerAction::Direction> {
    using T = qv::explorer::ExplorerAction::Direction;
    static constexpr std::array<EnumEntry<T, std::string_view>, 4> entries{{
        {T::up, "up"},
        {T::down, "down"},
        {T::home, "home"},
        {T::end, "end"},
    }};
};

template <>
struct qv::EnumTraits<qv::explorer::ExplorerAction::Command> {
    using T = qv::explorer::ExplorerAction::Command;
    static constexpr std::array<EnumEntry<T, std::string_view>, 21> entries{{
        {T::open, "open"},
        {T::rename, "rename"},
        {T::back, "back"},
        {T::forward, "forward"},
        {T::up, "up"},
        {T::selectAll, "selectAll"},
        {T::copy, "copy"},
        {T::cut, "cut"},
        {T::paste, "paste"},
        {T::undo, "undo"},
        {T::redo, "redo"},
        {T::deleteToTrash, "deleteToTrash"},
        {T::deletePermanently, "deletePermanently"},
        {T::toggleCursor, "toggleCursor"},
        {T::toggleHidden, "toggleHidden"},
        {T::clearSelection, "clearSelection"},
        {T::focusPathBar, "focusPathBar"},
        {T::refresh, "refresh"},
        {T::newFolder, "newFolder"},
        {T::properties, "properties"},
        {T::quickLook, "quickLook"},
    }};
};
