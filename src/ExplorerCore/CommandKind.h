#pragma once

#include <array>
#include <string_view>

#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorer {

/// How a command shows its state: one of a radio group, a push button, or an on/off toggle.
struct CommandKind {
    enum class Case { radio, push, toggle };

    Case kind = Case::push;
    /// The radio group's name; empty for the other kinds.
    QString radioGroup;

    static CommandKind radio(const QString& group) { return {Case::radio, group}; }
    static CommandKind push() { return {Case::push, {}}; }
    static CommandKind toggle() { return {Case::toggle, {}}; }
    bool operator==(const CommandKind&) const = default;
};

/// Whether a radio or toggle command is on.
enum class CommandState { off, on };

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::CommandKind::Case> {
    using T = qv::explorer::CommandKind::Case;
    static constexpr std::array<EnumEntry<T, std::string_view>, 3> entries{{
        {T::radio, "radio"},
        {T::push, "push"},
        {T::toggle, "toggle"},
    }};
};

template <>
struct qv::EnumTraits<qv::explorer::CommandState> {
    using T = qv::explorer::CommandState;
    static constexpr std::array<EnumEntry<T, std::string_view>, 2> entries{{
        {T::off, "off"},
        {T::on, "on"},
    }};
};
