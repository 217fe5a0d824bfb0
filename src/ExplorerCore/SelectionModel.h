#pragma once

#include <map>
#include <optional>
#include <set>
#include <vector>

#include <QtGlobal>

#include "ExplorerCore/ClickModifier.h"

namespace qv::explorer {

/// The content pane's selection by entry index. `selected` is always `pinned` joined with `extended`: `pinned`
/// holds what clicks, check boxes and marquees fixed, `extended` the range a shift click or shift arrow spans from
/// the anchor, which the next shift gesture replaces. Negative indices are ignored everywhere; the model never
/// knows the entry count except where a call passes it.
class SelectionModel final {
public:
    using Indices = std::set<qint64>;

    const Indices& selected() const { return m_selected; }
    const Indices& pinned() const { return m_pinned; }
    const Indices& extended() const { return m_extended; }
    std::optional<qint64> anchor() const { return m_anchor; }

    bool isSelected(qint64 index) const { return m_selected.contains(index); }
    void clear();

    void click(qint64 index, ClickModifier modifier);
    void toggleCheckbox(qint64 index);
    /// Exactly the indices below `count` that were not selected; the anchor stays while it is still selected.
    void invert(qint64 count);
    void selectAll(qint64 count);
    /// The range between the two indices, either order; without `additive` it replaces the selection and `from`
    /// becomes the anchor.
    void marquee(qint64 from, qint64 to, bool additive);
    /// Shift-arrow in a grid: the cells between the anchor and `index` laid out `columns` to a row, each section
    /// starting a new row, become the extended range. Sections are clipped to `count`, and entries past the last
    /// one form a section of their own; one column gives the flat range.
    void extendRect(qint64 index, qint64 columns, const std::vector<qint64>& sectionSizes, qint64 count);
    /// After a reload: every index becomes its image in `newIndices`, and those without one are dropped.
    void remap(const std::map<qint64, qint64>& newIndices);

    bool operator==(const SelectionModel&) const = default;

private:
    void foldExtended();
    void rebuild();

    Indices m_selected;
    Indices m_pinned;
    Indices m_extended;
    std::optional<qint64> m_anchor;
};

}  // namespace qv::explorer
