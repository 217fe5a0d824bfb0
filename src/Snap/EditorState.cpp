#include "Snap/EditorState.h"

#include <algorithm>
#include <cmath>

namespace qv::snap {

namespace {

bool meets(const EditorState::Rectangle& a, const EditorState::Rectangle& b)
{
    return a.first.column <= b.second.column && b.first.column <= a.second.column && a.first.row <= b.second.row
           && b.first.row <= a.second.row;
}

// One scaled edge rounded half away from zero, or nothing when it is not finite or leaves qint64; checked before
// the conversion, which would be undefined out of range.
std::optional<qint64> scaledEdge(double fraction, double count)
{
    const double rounded = std::round(fraction * count);
    if (!std::isfinite(rounded) || !(rounded >= -0x1p63 && rounded < 0x1p63))
        return std::nullopt;
    return static_cast<qint64>(rounded);
}

std::optional<qint64> lastBefore(std::optional<qint64> edge)
{
    qint64 last = 0;
    if (!edge || __builtin_sub_overflow(*edge, qint64(1), &last))
        return std::nullopt;
    return last;
}

}  // namespace

void EditorState::setGrid(const Grid& grid)
{
    if (grid != m_grid)
        m_rectangles.clear();
    m_grid = grid;
}

bool EditorState::paint(const Cell& from, const Cell& to)
{
    const Rectangle r{{std::min(from.column, to.column), std::min(from.row, to.row)},
                      {std::max(from.column, to.column), std::max(from.row, to.row)}};
    if (r.first.column < 0 || r.first.row < 0 || r.second.column >= m_grid.columns || r.second.row >= m_grid.rows)
        return false;
    // The painted cells are the union of the rectangles, so meeting one of them is meeting a painted cell; the
    // comparison costs nothing however large the grid.
    if (std::any_of(m_rectangles.begin(), m_rectangles.end(), [&](const Rectangle& p) { return meets(p, r); }))
        return false;
    m_rectangles.append(r);
    return true;
}

void EditorState::remove(const Cell& cell)
{
    const auto it = std::find_if(m_rectangles.begin(), m_rectangles.end(), [&](const Rectangle& r) {
        return r.first.column <= cell.column && cell.column <= r.second.column && r.first.row <= cell.row
               && cell.row <= r.second.row;
    });
    if (it != m_rectangles.end())
        m_rectangles.erase(it);
}

bool EditorState::gridWithinLimits() const
{
    return m_grid.columns >= 1 && m_grid.columns <= maxColumns && m_grid.rows >= 1 && m_grid.rows <= maxRows;
}

// Only called on a grid within the limits, where no count can overflow; rectangles never share a cell.
qint64 EditorState::occupiedCount() const
{
    qint64 count = 0;
    for (const Rectangle& r : m_rectangles)
        count += (r.second.column - r.first.column + 1) * (r.second.row - r.first.row + 1);
    return count;
}

std::optional<EditorError> EditorState::validate() const
{
    if (!gridWithinLimits())
        return editor_error::GridTooLarge{};
    if (m_rectangles.isEmpty())
        return editor_error::Empty{};
    const qint64 uncovered = m_grid.columns * m_grid.rows - occupiedCount();
    if (uncovered > 0)
        return editor_error::UncoveredCells{uncovered};
    return std::nullopt;
}

std::optional<Layout> EditorState::build(const QString& id, const QString& nameKey) const
{
    if (validate())
        return std::nullopt;
    Layout layout{id, nameKey, m_grid, {}, false};
    for (const Rectangle& r : m_rectangles)
        layout.zones.append(m_grid.zone(r.first, r.second));
    return layout;
}

std::optional<EditorState> EditorState::from(const Layout& layout)
{
    EditorState state(layout.grid);
    const double columns = double(layout.grid.columns);
    const double rows = double(layout.grid.rows);
    for (const Zone& z : layout.zones) {
        const auto c0 = scaledEdge(z.x, columns);
        const auto r0 = scaledEdge(z.y, rows);
        const auto c1 = lastBefore(scaledEdge(z.x + z.width, columns));
        const auto r1 = lastBefore(scaledEdge(z.y + z.height, rows));
        if (!c0 || !r0 || !c1 || !r1 || !state.paint({*c0, *r0}, {*c1, *r1}))
            return std::nullopt;
    }
    return state;
}

}  // namespace qv::snap
