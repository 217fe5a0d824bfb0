#pragma once

#include <optional>

#include <QRect>
#include <QWidget>

#include "ExplorerApp/CommandMenuKeys.h"
#include "ExplorerCore/CommandContext.h"
#include "ExplorerCore/CommandID.h"
#include "ExplorerCore/CommandSurface.h"

namespace qv::explorerapp {

/// What the two command surfaces of an explorer window (the command bar and the ribbon) share. The window
/// reaches its surface through the `CommandSurfaceHost` and this interface alone. A surface performs no
/// command: it reports each one by `commandChosen`.
class CommandSurfaceView : public QWidget {
    Q_OBJECT

public:
    /// Where a command's control sits, in `widget`'s coordinates.
    struct Anchor {
        QRect rect;
        QWidget* widget = nullptr;
    };

    using QWidget::QWidget;

    virtual explorer::CommandSurface kind() const = 0;
    /// The height the surface wants now, in logical pixels.
    virtual int surfaceHeight() const = 0;
    /// The narrowest width at which it still shows all it must.
    virtual int minimumSurfaceWidth() const = 0;
    /// Takes over the window's context: enabled, on/off and collapsed states.
    virtual void applyContext(const explorer::CommandContext& context) = 0;
    /// Shows these key equivalents in the surface's menus.
    virtual void applyKeys(const CommandMenuKeys& keys) = 0;
    /// Re-reads every localized text.
    virtual void applyLanguage() = 0;
    /// Where the control that shows `id` sits; none when it has no visible control.
    virtual std::optional<Anchor> anchor(explorer::CommandID id) const = 0;

Q_SIGNALS:
    /// A pressed button's or a chosen item's command.
    void commandChosen(explorer::CommandID id);
    /// `surfaceHeight()` changed.
    void surfaceHeightChanged();
};

}  // namespace qv::explorerapp
