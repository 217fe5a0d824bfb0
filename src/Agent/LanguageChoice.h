#pragma once

#include <optional>

#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::agent {

/// The interface-language picker's options, in picker order.
enum class LanguageChoice { system, ptBR, en };

/// The option showing a stored language: none and any identifier other than exactly "pt-BR" or "en" show the
/// system's languages.
LanguageChoice languageChoice(const std::optional<QString>& language);
/// The identifier the option passes on: none for the system's languages.
std::optional<QString> languageIdentifier(LanguageChoice choice);
/// "prefs.general.language." + system, ptBR or en.
QString titleKey(LanguageChoice choice);

}  // namespace qv::agent

namespace qv {

template <>
struct EnumTraits<agent::LanguageChoice> {
    static constexpr std::array<EnumEntry<agent::LanguageChoice, std::string_view>, 3> entries{{
        {agent::LanguageChoice::system, "system"},
        {agent::LanguageChoice::ptBR, "ptBR"},
        {agent::LanguageChoice::en, "en"},
    }};
};

}  // namespace qv
