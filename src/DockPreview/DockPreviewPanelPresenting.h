#pragma once

#include <functional>

#include <QList>
#include <QRectF>
#include <QSizeF>

#include "QuorvelleUI/ThumbnailActions.h"
#include "QuorvelleUI/ThumbnailCell.h"

namespace qv::dockpreview {

/// The preview panel as the module drives it: it sizes a grid for some cells, shows at a frame the caller
/// computed, re-renders in place, hides for reuse and reports clicks. It decides nothing about when or where.
/// Frames are in the bottom-up space of the Dock reader. Main thread only. The names keep clear of QWidget's own
/// (show, hide, close, size, render), which the production panel also has.
class DockPreviewPanelPresenting {
public:
    using ClickHandler = std::function<void(qsizetype index)>;
    using ActionHandler = std::function<void(ui::ThumbnailAction action, qsizetype index)>;

    DockPreviewPanelPresenting() = default;
    virtual ~DockPreviewPanelPresenting() = default;
    DockPreviewPanelPresenting(const DockPreviewPanelPresenting&) = delete;
    DockPreviewPanelPresenting& operator=(const DockPreviewPanelPresenting&) = delete;

    virtual QSizeF cellSize() const = 0;
    virtual void setCellSize(QSizeF size) = 0;
    /// The panel size these cells need when the grid may use part of `availableWidth`; the height is not capped.
    virtual QSizeF sizeFor(const QList<ui::ThumbnailCell>& cells, qreal availableWidth) const = 0;
    /// Lays the cells out for `frame`, moves the panel there and shows it without activating anything.
    virtual void showCells(const QList<ui::ThumbnailCell>& cells, const QRectF& frame) = 0;
    /// Replaces the cells and lays them out within the current frame; neither moves nor shows the panel.
    virtual void renderCells(const QList<ui::ThumbnailCell>& cells) = 0;
    virtual void scrollToTop() = 0;
    /// Off the screen, kept with its cells and handlers for the next `showCells`.
    virtual void hidePanel() = 0;
    /// For good.
    virtual void closePanel() = 0;
    virtual bool isPanelVisible() const = 0;
    virtual QRectF frameOnScreen() const = 0;
    virtual ui::ThumbnailActionSet thumbnailActions() const = 0;
    virtual void setThumbnailActions(const ui::ThumbnailActionSet& actions) = 0;
    /// None: a click on a thumbnail does nothing.
    virtual void setOnClick(ClickHandler handler) = 0;
    /// None: a click on an action button does nothing.
    virtual void setOnAction(ActionHandler handler) = 0;
};

}  // namespace qv::dockpreview
