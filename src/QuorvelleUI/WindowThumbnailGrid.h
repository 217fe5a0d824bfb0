#pragma once

#include <optional>

#include <QList>
#include <QSizeF>
#include <QWidget>

#include "QuorvelleUI/ElidedTextCache.h"
#include "QuorvelleUI/GridMetrics.h"
#include "QuorvelleUI/ThumbnailActions.h"
#include "QuorvelleUI/ThumbnailBoxFrame.h"
#include "QuorvelleUI/ThumbnailCell.h"
#include "QuorvelleUI/ThumbnailGridGeometry.h"

class QAccessibleInterface;
class QPainter;

namespace qv::ui {

/// Windows as a grid of cells: title, application name and icon, and a thumbnail; the cell under the pointer
/// shows round action buttons in its top-right corner. The grid lays out, draws, hit-tests and reports; its owner
/// chooses and acts. Coordinates are the widget's own (y downwards, row 0 at the top).
///
/// Setting `cells` re-checks the hover against the pointer and clears a selection that no longer exists. The
/// accessibility children are the cells, one list item each, which live as long as their index does; a cell's
/// children are its action buttons while it shows actions, kept until `cells`, the cell size, spacing, maximum width
/// or `actions` change. A new selection, and the selection when the grid comes to show, is announced to assistive
/// tools as the focus moving to that cell, since the panels that hold a grid never take the keyboard focus.
class WindowThumbnailGrid final : public QWidget {
    Q_OBJECT
public:
    explicit WindowThumbnailGrid(QWidget* parent = nullptr);
    ~WindowThumbnailGrid() override;

    const QList<ThumbnailCell>& cells() const { return m_cells; }
    void setCells(QList<ThumbnailCell> cells);

    std::optional<qsizetype> selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(std::optional<qsizetype> index);

    QSizeF cellSize() const { return m_cellSize; }
    void setCellSize(QSizeF size);
    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);
    qreal maxWidth() const { return m_maxWidth; }
    void setMaxWidth(qreal width);

    /// The actions the user enabled for hover buttons (hides QWidget::actions, which the grid does not use).
    const ThumbnailActionSet& actions() const { return m_actions; }
    void setActions(ThumbnailActionSet actions);

    /// The cell under the pointer, as the grid last saw it.
    std::optional<qsizetype> hoveredIndex() const { return m_hoveredIndex; }

    GridMetrics metrics() const;
    std::optional<QRectF> frameOfCell(qsizetype index) const;
    std::optional<qsizetype> indexAt(QPointF point) const;
    QList<ThumbnailGridGeometry::Button> actionButtonRects(const QRectF& cell) const;

    /// The click decision at `point`: an available button of the hovered cell triggers its action, a dimmed
    /// one does nothing, anywhere else on a cell is a click on it.
    void handleMouseDown(QPointF point);

    /// The accessibility elements of the cells, in order (owned by Qt's accessibility registry).
    QList<QAccessibleInterface*> accessibilityChildren();
    /// The accessibility elements of the action buttons of cell `index` (owned by Qt's registry), cached; none for a
    /// cell that shows no actions or lies nowhere.
    QList<QAccessibleInterface*> accessibilityButtons(qsizetype index);

    QSize sizeHint() const override;

Q_SIGNALS:
    /// The pointer moved onto cell `index`.
    void hovered(qsizetype index);
    /// Cell `index` was clicked outside its action buttons.
    void clicked(qsizetype index);
    /// An available action button was clicked, or pressed through accessibility.
    void actionTriggered(qv::ui::ThumbnailAction action, qsizetype index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void pointerMoved(QPointF point);
    void reconciliarIndices();
    QList<QList<QAccessibleInterface*>> makeAccessibilityButtons();
    void dropAccessibilityCache();
    /// Deletes the cells' elements past the last cell.
    void trimAccessibilityTiles();
    void announceSelection(std::optional<qsizetype> previous);
    // Painting, in WindowThumbnailGrid+Drawing.cpp.
    struct CellFonts;
    void desenhar(QPainter& painter, const ThumbnailCell& cell, const QRectF& rect, qsizetype index,
                  const CellFonts& fonts) const;
    void desenharIcone(QPainter& painter, const ThumbnailCell& cell, const QRectF& box) const;
    static void desenharSimboloDeJanela(QPainter& painter, const QRectF& rect, qreal pointSize);
    static void desenharBadge(QPainter& painter, const QString& text, const QRectF& box);
    static void desenharBotao(QPainter& painter, ThumbnailAction action, const QRectF& square, bool available);

    QList<ThumbnailCell> m_cells;
    std::optional<qsizetype> m_selectedIndex;
    QSizeF m_cellSize{200, 150};
    qreal m_spacing = 12;
    qreal m_maxWidth = 1200;
    ThumbnailActionSet m_actions = ThumbnailActions::defaultEnabled();
    std::optional<qsizetype> m_hoveredIndex;
    QList<QAccessibleInterface*> m_accessibilityTiles;
    /// Per cell; none until asked for since the last change.
    std::optional<QList<QList<QAccessibleInterface*>>> m_accessibilityButtons;
    /// The name the grid gave itself, in the language of the last change.
    QString m_ownName;
    // Drawn frames kept between paints; painting changes nothing the grid shows.
    mutable ThumbnailBoxFrame m_boxFrame;
    mutable ElidedTextCache m_elidedTexts;
};

}  // namespace qv::ui
