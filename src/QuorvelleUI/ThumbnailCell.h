#pragma once

#include <optional>

#include <QImage>
#include <QString>

#include "QuorvelleUI/GreenButtonMode.h"
#include "QuorvelleUI/ThumbnailActions.h"
#include "WindowKit/WindowHandle.h"

namespace qv::ui {

/// One window shown by a thumbnail grid. Images are held as given (implicitly shared, never copied); a null
/// image means none.
struct ThumbnailCell {
    windowkit::WindowHandle handle;
    /// First text row; also the accessibility description of the cell's buttons.
    QString title;
    QString appName;
    /// None: a window symbol is drawn instead.
    QImage appIcon;
    /// None: the icon is drawn large in its place.
    QImage thumbnail;
    bool isMinimized = false;
    bool isFullScreen = false;
    /// Short text drawn as a pill on the thumbnail.
    std::optional<QString> badge;
    bool showsActions = false;
    GreenButtonMode greenMode = GreenButtonMode::newSpace;
    bool fillsUsableArea = false;

    /// What the window's state allows; a handle without an element allows only `terminate`.
    ThumbnailActionSet availableActions() const;

    friend bool operator==(const ThumbnailCell&, const ThumbnailCell&) = default;
};

}  // namespace qv::ui
