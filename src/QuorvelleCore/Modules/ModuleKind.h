#pragma once

#include <array>
#include <string_view>

#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv {

/// A feature running inside the agent, or a module standing for one of the document applications.
enum class ModuleKind { builtIn, satellite };

template <>
struct EnumTraits<ModuleKind> {
    static constexpr std::array<EnumEntry<ModuleKind, std::string_view>, 2> entries{{
        {ModuleKind::builtIn, "builtIn"},
        {ModuleKind::satellite, "satellite"},
    }};
};

/// Heading under which the preferences window lists the modules of the kind.
QString sectionTitleKey(ModuleKind kind);

}  // namespace qv
