#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QtGlobal>

namespace qv::explorer {

/// Converts between flat entry indices and (section, item) positions of a grouped listing. Looking up a flat
/// index is a binary search over the section starts, so the index costs one number per section, not per entry.
class SectionIndex final {
public:
    struct Position {
        qint64 section = 0;
        qint64 item = 0;
        bool operator==(const Position&) const = default;
    };

    SectionIndex() = default;
    /// Negative sizes count as empty sections.
    explicit SectionIndex(const std::vector<qint64>& sectionSizes);

    qint64 total() const { return m_total; }
    qint64 sectionCount() const { return qint64(m_sizes.size()); }

    std::optional<qint64> flatIndex(qint64 section, qint64 item) const;
    std::optional<Position> position(qint64 flat) const;

private:
    std::vector<qint64> m_sizes;
    std::vector<qint64> m_starts;
    qint64 m_total = 0;
};

}  // namespace qv::explorer
