#pragma once

#include <array>
#include <string_view>

#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorer {

/// What the New menu creates.
enum class NewItemKind { folder, shortcut, textDocument, image };

/// The strings-table key of the kind's default name: "explorer.name." and its command's raw value.
QString nameKey(NewItemKind kind);

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::NewItemKind> {
    using T = qv::explorer::NewItemKind;
    static constexpr std::array<EnumEntry<T, std::string_view>, 4> entries{{
        {T::folder, "folder"},
        {T::shortcut, "shortcut"},
        {T::textDocument, "textDocument"},
        {T::image, "image"},
    }};
};
