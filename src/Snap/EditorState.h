#pragma once

#include <optional>
#include <utility>

#include <QList>
#include <QString>

#include "Snap/Cell.h"
#include "Snap/EditorError.h"
#include "Snap/Grid.h"
#include "Snap/Layout.h"

namespace qv::snap {

/// The model behind the custom-layout editor: a grid and the rectangles of cells painted on it. The rectangles
/// always lie inside the grid, share no cell and are stored as (top-left cell, bottom-right cell), in painting
/// order, which becomes the order of the built layout's zones.
class EditorState final {
public:
    using Rectangle = std::pair<Cell, Cell>;

    static constexpr qint64 maxColumns = 12;
    static constexpr qint64 maxRows = 8;

    /// Any grid, limits not tested; nothing painted.
    explicit EditorState(const Grid& grid) : m_grid(grid) {}

    const Grid& grid() const { return m_grid; }
    /// A grid of another size clears the rectangles; an equal one keeps them.
    void setGrid(const Grid& grid);
    const QList<Rectangle>& rectangles() const { return m_rectangles; }

    /// Adds the rectangle the two cells span (in any order); false, and nothing changes, when it leaves the grid
    /// or meets a painted cell.
    bool paint(const Cell& from, const Cell& to);
    /// Removes the first rectangle holding the cell, if any.
    void remove(const Cell& cell);
    /// What is still wrong, in this order: the grid's size, nothing painted, cells left uncovered; nothing when the
    /// layout is complete.
    std::optional<EditorError> validate() const;
    /// The finished custom layout (one zone per rectangle, in painting order), or nothing unless it validates.
    std::optional<Layout> build(const QString& id, const QString& nameKey) const;

    /// An editor state holding the layout's zones on its grid, or nothing when a zone cannot be painted there:
    /// zones that overlap or leave the grid, and edges that are not finite or do not fit 64 bits once scaled.
    static std::optional<EditorState> from(const Layout& layout);

    bool operator==(const EditorState&) const = default;

private:
    bool gridWithinLimits() const;
    qint64 occupiedCount() const;

    Grid m_grid;
    QList<Rectangle> m_rectangles;
};

}  // namespace qv::snap
