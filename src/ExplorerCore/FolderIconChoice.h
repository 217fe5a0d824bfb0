#pragma once

#include <array>
#include <string_view>

#include <QHashFunctions>
#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorer {

/// One folder icon the user can pick: a symbol of the suite's symbol table, tinted. The symbol is its identity.
struct FolderIconChoice {
    enum class Tint { blue, green, orange, red, purple, teal, pink, yellow, gray, brown };

    QString symbol;
    Tint tint = Tint::blue;

    const QString& id() const { return symbol; }
    /// "explorer.folderIcon." + the symbol with every "." a "-".
    QString titleKey() const;
    bool operator==(const FolderIconChoice&) const = default;
};

inline size_t qHash(const FolderIconChoice& choice, size_t seed = 0)
{
    return qHashMulti(seed, choice.symbol, int(choice.tint));
}

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::FolderIconChoice::Tint> {
    using T = qv::explorer::FolderIconChoice::Tint;
    static constexpr std::array<EnumEntry<T, std::string_view>, 10> entries{{
        {T::blue, "blue"},
        {T::green, "green"},
        {T::orange, "orange"},
        {T::red, "red"},
        {T::purple, "purple"},
        {T::teal, "teal"},
        {T::pink, "pink"},
        {T::yellow, "yellow"},
        {T::gray, "gray"},
        {T::brown, "brown"},
    }};
};
