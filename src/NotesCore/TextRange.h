#pragma once

#include <QtGlobal>

namespace qv::notes {

/// A range of a text in UTF-16 code units, the unit of the text view's storage.
struct TextRange {
    qsizetype location = 0;
    qsizetype length = 0;

    constexpr qsizetype end() const { return location + length; }
    bool operator==(const TextRange&) const = default;
};

}  // namespace qv::notes
