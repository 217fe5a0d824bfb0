#include "ExplorerCore/SectionIndex.h"

#include <algorithm>

namespace qv::explorer {

SectionIndex::SectionIndex(const std::vector<qint64>& sectionSizes)
{
    m_sizes.reserve(sectionSizes.size());
    m_starts.reserve(sectionSizes.size());
    for (qint64 size : sectionSizes) {
        const qint64 kept = std::max<qint64>(0, size);
        m_starts.push_back(m_total);
        m_sizes.push_back(kept);
        m_total += kept;
    }
}

std::optional<qint64> SectionIndex::flatIndex(qint64 section, qint64 item) const
{
    if (section < 0 || section >= sectionCount() || item < 0 || item >= m_sizes[size_t(section)])
        return std::nullopt;
    return m_starts[size_t(section)] + item;
}

std::optional<SectionIndex::Position> SectionIndex::position(qint64 flat) const
{
    if (flat < 0 || flat >= m_total)
        return std::nullopt;
    // The last section starting at or before the index; empty sections share their start with the next one.
    const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), flat);
    const auto section = qint64(it - m_starts.begin()) - 1;
    return Position{section, flat - m_starts[size_t(section)]};
}

}  // namespace qv::explorer
