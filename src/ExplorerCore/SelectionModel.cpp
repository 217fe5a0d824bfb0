#include "ExplorerCore/SelectionModel.h"

#include <algorithm>

namespace qv::explorer {

namespace {

SelectionModel::Indices range(qint64 from, qint64 to)
{
    SelectionModel::Indices out;
    const qint64 lo = std::max<qint64>(0, std::min(from, to));
    const qint64 hi = std::max(from, to);
    for (qint64 i = lo; i <= hi; ++i)
        out.insert(out.end(), i);
    return out;
}

// Where a flat index sits in the grid: its row counted through all sections and its column.
struct Cell {
    qint64 row = 0;
    qint64 column = 0;
};

struct GridLayout {
    qint64 columns = 1;
    std::vector<qint64> sizes;
    std::vector<qint64> starts;     // first flat index of each section
    std::vector<qint64> rowStarts;  // first row of each section

    GridLayout(qint64 columnCount, const std::vector<qint64>& sectionSizes, qint64 count)
        : columns(std::max<qint64>(1, columnCount))
    {
        // Sections are clipped to the entry count; entries beyond the last section form one more.
        qint64 covered = 0;
        for (qint64 size : sectionSizes) {
            const qint64 kept = std::clamp<qint64>(size, 0, count - covered);
            sizes.push_back(kept);
            covered += kept;
        }
        if (covered < count)
            sizes.push_back(count - covered);
        qint64 flat = 0;
        qint64 row = 0;
        for (qint64 size : sizes) {
            starts.push_back(flat);
            rowStarts.push_back(row);
            flat += size;
            row += (size + columns - 1) / columns;
        }
    }

    Cell cell(qint64 index) const
    {
        const auto it = std::upper_bound(starts.begin(), starts.end(), index);
        const size_t section = size_t(it - starts.begin()) - 1;
        const qint64 item = index - starts[section];
        return {rowStarts[section] + item / columns, item % columns};
    }

    // The flat index of a cell, when the row holds one in that column.
    std::optional<qint64> index(qint64 row, qint64 column) const
    {
        const auto it = std::upper_bound(rowStarts.begin(), rowStarts.end(), row);
        // Empty sections share their row start with the next one: take the last section starting at or before
        // the row that has items on it.
        for (auto section = size_t(it - rowStarts.begin()); section-- > 0;) {
            if (sizes[section] == 0)
                continue;
            const qint64 item = (row - rowStarts[section]) * columns + column;
            if (item < 0 || item >= sizes[section])
                return std::nullopt;
            return starts[section] + item;
        }
        return std::nullopt;
    }
};

}  // namespace

void SelectionModel::clear()
{
    *this = SelectionModel();
}

void SelectionModel::click(qint64 index, ClickModifier modifier)
{
    if (index < 0)
        return;
    switch (modifier) {
    case ClickModifier::shift:
        if (m_anchor) {
            m_extended = range(*m_anchor, index);
            rebuild();
            return;
        }
        [[fallthrough]];
    case ClickModifier::none:
        m_pinned = {index};
        m_extended.clear();
        m_anchor = index;
        rebuild();
        return;
    case ClickModifier::command:
        foldExtended();
        if (m_pinned.erase(index) == 0) {
            m_pinned.insert(index);
            m_anchor = index;
        }
        rebuild();
        return;
    }
}

void SelectionModel::toggleCheckbox(qint64 index)
{
    if (index < 0)
        return;
    foldExtended();
    if (m_pinned.erase(index) == 0)
        m_pinned.insert(index);
    rebuild();
}

void SelectionModel::invert(qint64 count)
{
    Indices inverted;
    for (qint64 i = 0; i < count; ++i)
        if (!m_selected.contains(i))
            inverted.insert(inverted.end(), i);
    m_pinned = std::move(inverted);
    m_extended.clear();
    rebuild();
    if (m_anchor && !m_selected.contains(*m_anchor))
        m_anchor.reset();
}

void SelectionModel::selectAll(qint64 count)
{
    if (count <= 0) {
        clear();
        return;
    }
    m_pinned = range(0, count - 1);
    m_extended.clear();
    rebuild();
    if (m_anchor && *m_anchor >= count)
        m_anchor = count - 1;
}

void SelectionModel::marquee(qint64 from, qint64 to, bool additive)
{
    if (from < 0 && to < 0)
        return;
    const Indices cells = range(from, to);
    if (additive) {
        m_pinned.insert(cells.begin(), cells.end());
    } else {
        m_pinned = cells;
        m_extended.clear();
        m_anchor = std::max<qint64>(0, from);
    }
    rebuild();
}

void SelectionModel::extendRect(qint64 index, qint64 columns, const std::vector<qint64>& sectionSizes, qint64 count)
{
    if (index < 0 || index >= count)
        return;
    if (!m_anchor || *m_anchor >= count) {
        click(index, ClickModifier::none);
        return;
    }
    const GridLayout grid(columns, sectionSizes, count);
    const Cell a = grid.cell(*m_anchor);
    const Cell b = grid.cell(index);
    Indices cells;
    for (qint64 row = std::min(a.row, b.row); row <= std::max(a.row, b.row); ++row)
        for (qint64 column = std::min(a.column, b.column); column <= std::max(a.column, b.column); ++column)
            if (const auto flat = grid.index(row, column))
                cells.insert(*flat);
    m_extended = std::move(cells);
    rebuild();
}

void SelectionModel::remap(const std::map<qint64, qint64>& newIndices)
{
    const auto image = [&](qint64 index) -> std::optional<qint64> {
        const auto it = newIndices.find(index);
        if (it == newIndices.end() || it->second < 0)
            return std::nullopt;
        return it->second;
    };
    const auto images = [&](const Indices& indices) {
        Indices out;
        for (qint64 index : indices)
            if (const auto to = image(index))
                out.insert(*to);
        return out;
    };

    // The range survives only as a whole, in order and without gaps; otherwise it is fixed as it lands.
    bool carried = true;
    std::optional<qint64> previous;
    for (qint64 index : m_extended) {
        const auto to = image(index);
        if (!to || (previous && *to != *previous + 1)) {
            carried = false;
            break;
        }
        previous = to;
    }

    m_anchor = m_anchor ? image(*m_anchor) : std::nullopt;
    m_selected = images(m_selected);
    if (carried) {
        m_pinned = images(m_pinned);
        m_extended = images(m_extended);
    } else {
        m_pinned = m_selected;
        m_extended.clear();
    }
    rebuild();
}

void SelectionModel::foldExtended()
{
    m_pinned.insert(m_extended.begin(), m_extended.end());
    m_extended.clear();
}

void SelectionModel::rebuild()
{
    m_selected = m_pinned;
    m_selected.insert(m_extended.begin(), m_extended.end());
}

}  // namespace qv::explorer
