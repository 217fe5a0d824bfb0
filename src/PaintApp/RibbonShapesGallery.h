#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QMap>
#include <QWidget>

#include "PaintCore/BrushKind.h"
#include "PaintCore/ShapeKind.h"

class QMenu;

namespace qv::ui {
class RibbonFlatButton;
}  // namespace qv::ui

namespace qv::paintapp {

using ui::RibbonFlatButton;

/// The shape buttons in rows of `columns`, 24 x 22 each, 2 points apart. A click reports the shape; the pressed
/// button shows only what `select` was last told.
class RibbonShapeGrid final : public QWidget {
    Q_OBJECT

public:
    RibbonShapeGrid(QList<qv::paint::ShapeKind> shapes, int columns, QWidget* parent = nullptr);

    const QList<qv::paint::ShapeKind>& shapes() const { return m_shapes; }
    RibbonFlatButton* button(qv::paint::ShapeKind shape) const { return m_buttons.value(shape); }
    /// The buttons by rows, in display order.
    QList<QList<RibbonFlatButton*>> rows() const { return m_rows; }

    std::optional<qv::paint::ShapeKind> selected() const { return m_selected; }
    void select(std::optional<qv::paint::ShapeKind> shape);

    bool isGridEnabled() const { return m_enabled; }
    void setGridEnabled(bool enabled);

Q_SIGNALS:
    void shapeSelected(qv::paint::ShapeKind shape);

private:
    void cellClicked(int index);

    QList<qv::paint::ShapeKind> m_shapes;
    QMap<qv::paint::ShapeKind, RibbonFlatButton*> m_buttons;
    QList<QList<RibbonFlatButton*>> m_rows;
    std::optional<qv::paint::ShapeKind> m_selected;
    bool m_enabled = true;
};

/// The ribbon's shapes gallery: every gallery shape, all inline in three rows.
class RibbonShapesGallery final : public QWidget {
    Q_OBJECT

public:
    explicit RibbonShapesGallery(QWidget* parent = nullptr);

    RibbonShapeGrid* grid() const { return m_grid; }
    std::optional<qv::paint::ShapeKind> selected() const { return m_selected; }
    /// Written by the owner's state push; shows the selection.
    void setSelected(std::optional<qv::paint::ShapeKind> shape);
    bool isGalleryEnabled() const { return m_enabled; }
    /// Enables or disables every shape button.
    void setGalleryEnabled(bool enabled);

Q_SIGNALS:
    void shapeSelected(qv::paint::ShapeKind shape);

private:
    RibbonShapeGrid* m_grid = nullptr;
    std::optional<qv::paint::ShapeKind> m_selected;
    bool m_enabled = true;
};

/// The menu of the brushes button: every gallery brush with its sample, the selected one ticked. Each action's
/// data is the kind's raw value.
struct RibbonBrushMenu {
    static std::unique_ptr<QMenu> make(std::optional<qv::paint::BrushKind> selected);
    /// The kind an action of that menu stands for.
    static std::optional<qv::paint::BrushKind> kind(const QAction* action);
};

}  // namespace qv::paintapp
