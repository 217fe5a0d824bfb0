#pragma once

#include <optional>

#include <QtGlobal>

#include "PhonesCore/PhonePath.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qv::phonescore {

/// One item as a listing returns it. Neither hashed nor coded.
struct PhoneObject {
    PhonePath path;
    bool isFolder = false;
    std::optional<qint64> size;  ///< a file's byte count; none when unknown
    std::optional<WallClock::time_point> modified;
    std::optional<WallClock::time_point> created;

    bool operator==(const PhoneObject&) const = default;
};

}  // namespace qv::phonescore
