#pragma once

#include <QPointer>
#include <QSizeF>

class QScrollArea;
class QWidget;

namespace qv::ui {

class WindowThumbnailGrid;

/// Puts a thumbnail grid into a panel's container and moves it into a vertical scroll area only while its rows
/// do not fit the height allowed. The scroll area is made on the first switch to scrolling and kept. The grid and
/// the scroll area belong to the container.
class ScrollableThumbnailHost final {
public:
    /// Makes the grid (empty frame) inside `container`.
    ScrollableThumbnailHost(QWidget* container, qreal padding);
    ScrollableThumbnailHost(const ScrollableThumbnailHost&) = delete;
    ScrollableThumbnailHost& operator=(const ScrollableThumbnailHost&) = delete;

    WindowThumbnailGrid* grid() const { return m_grid; }
    bool isScrolling() const { return m_isScrolling; }

    /// Lays the grid out for at most this much content (padding not included) and returns the size the container
    /// needs, padding included. At least one cell's width and one whole row are always given.
    QSizeF layout(qreal maxWidth, qreal maxHeight);

    /// Scrolls the selected cell into view while scrolling.
    void revealSelection();
    /// Back to the first row, once a scroll area exists.
    void scrollToTop();

private:
    void trocarModo(bool paraRolagem);

    QPointer<QWidget> m_container;
    QPointer<WindowThumbnailGrid> m_grid;
    QPointer<QScrollArea> m_scrollView;
    qreal m_padding = 0;
    bool m_isScrolling = false;
};

}  // namespace qv::ui
