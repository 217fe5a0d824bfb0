#pragma once

#include <array>
#include <string_view>

#include <QSet>
#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv {

/// Which shortcuts written with the primary modifier also answer to a command-key twin.
enum class TwinRule { universalFive, commandEverywhere };

template <>
struct EnumTraits<TwinRule> {
    static constexpr std::array<EnumEntry<TwinRule, std::string_view>, 2> entries{{
        {TwinRule::universalFive, "universalFive"},
        {TwinRule::commandEverywhere, "commandEverywhere"},
    }};
};

inline constexpr TwinRule kDefaultTwinRule = TwinRule::universalFive;

/// "prefs.general.twinRule." + raw value.
QString titleKey(TwinRule rule);
/// The keys that get a twin under universalFive: "a", "c", "x", "v", "z".
const QSet<QString>& twinUniversalKeys();

}  // namespace qv
