#pragma once

#include <array>
#include <string_view>

#include <QHashFunctions>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::ui {

/// A hover button of a window thumbnail. The raw values are stored in module settings records and must not
/// change.
enum class ThumbnailAction { maximize, minimize, close, terminate };

inline size_t qHash(ThumbnailAction action, size_t seed = 0) noexcept
{
    return ::qHash(int(action), seed);
}

}  // namespace qv::ui

template <>
struct qv::EnumTraits<qv::ui::ThumbnailAction> {
    static constexpr std::array<EnumEntry<qv::ui::ThumbnailAction, std::string_view>, 4> entries{{
        {qv::ui::ThumbnailAction::maximize, "maximize"},
        {qv::ui::ThumbnailAction::minimize, "minimize"},
        {qv::ui::ThumbnailAction::close, "close"},
        {qv::ui::ThumbnailAction::terminate, "terminate"},
    }};
};
