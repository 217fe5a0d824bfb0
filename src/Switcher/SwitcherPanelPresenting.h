#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QRectF>
#include <QSizeF>

#include "QuorvelleUI/ThumbnailActions.h"
#include "QuorvelleUI/ThumbnailCell.h"

namespace qv::switcher {

/// What the switcher module asks of its panel. Frames of screens are usable areas in the bottom-up space of the
/// window layer (y upwards from the primary screen's bottom edge). Main thread only.
class SwitcherPanelPresenting {
public:
    using IndexHandler = std::function<void(qsizetype index)>;
    using ActionHandler = std::function<void(ui::ThumbnailAction action, qsizetype index)>;

    virtual ~SwitcherPanelPresenting();

    /// `selected` outside the cells highlights none.
    virtual void render(const QList<ui::ThumbnailCell>& cells, qsizetype selected) = 0;
    /// Sizes the panel and shows it centred in `usableFrame`; without one it keeps its origin.
    virtual void show(std::optional<QRectF> usableFrame) = 0;
    /// Off screen, kept for the next session.
    virtual void hide() = 0;
    virtual void close() = 0;
    virtual QSizeF cellSize() const = 0;
    virtual void setCellSize(QSizeF size) = 0;
    virtual ui::ThumbnailActionSet actions() const = 0;
    virtual void setActions(const ui::ThumbnailActionSet& actions) = 0;
    virtual void setOnHover(IndexHandler handler) = 0;
    virtual void setOnClick(IndexHandler handler) = 0;
    virtual void setOnAction(ActionHandler handler) = 0;
};

}  // namespace qv::switcher
