#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QHashFunctions>
#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorer {

/// What an item holds, by its MIME type: image/…, video/…, audio/…; PDF, anything inheriting text/plain and the
/// office presentation and spreadsheet types are documents; everything else, and an unknown type, is other.
enum class ContentClass { image, audio, video, document, other };

ContentClass contentClassOf(const std::optional<QString>& contentType);

inline size_t qHash(ContentClass value, size_t seed = 0)
{
    return ::qHash(int(value), seed);
}

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::ContentClass> {
    using T = qv::explorer::ContentClass;
    static constexpr std::array<EnumEntry<T, std::string_view>, 5> entries{{
        {T::image, "image"},
        {T::audio, "audio"},
        {T::video, "video"},
        {T::document, "document"},
        {T::other, "other"},
    }};
};
