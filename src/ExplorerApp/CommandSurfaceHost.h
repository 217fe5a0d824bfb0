#pragma once

#include <optional>

#include <QPointer>
#include <QWidget>

#include "ExplorerApp/CommandMenuKeys.h"
#include "ExplorerCore/CommandContext.h"

namespace qv::explorerapp {

class CommandSurfaceView;

/// The row under a window's title bar that shows its one command surface. It keeps the window's key
/// equivalents and command context, so that a surface installed later (after the settings switched surfaces)
/// is wired exactly like the one it replaces, and it keeps its own height equal to what the surface asks for.
/// Its layout always follows that height, so there is nothing to re-insert. Main thread only.
class CommandSurfaceHost final : public QWidget {
    Q_OBJECT

public:
    /// Installs `surface`, which the host owns from here on.
    explicit CommandSurfaceHost(CommandSurfaceView* surface, QWidget* parent = nullptr);
    ~CommandSurfaceHost() override;

    CommandSurfaceView* surface() const { return m_surface; }
    const std::optional<CommandMenuKeys>& keys() const { return m_keys; }
    const std::optional<explorer::CommandContext>& context() const { return m_context; }

    /// Stores the keys and shows them in the surface.
    void setKeys(const CommandMenuKeys& keys);
    /// Stores the context and applies it to the surface.
    void setContext(const explorer::CommandContext& context);

    /// Shows `surface` in place of the current one (deleted later), wires its commands and height, hands it
    /// the keys and the context that were set (those never set are not applied), and follows its height.
    /// Installing the surface shown now wires and sizes it again.
    void install(CommandSurfaceView* surface);
    /// Follows the surface's current height; reports a change once by `accessoryHeightChanged`.
    void surfaceHeightDidChange();

    /// The row's height: the last surface height followed.
    int accessoryHeight() const { return m_height; }

Q_SIGNALS:
    /// The command of the surface shown now.
    void commandChosen(explorer::CommandID id);
    void accessoryHeightChanged(int height);

private:
    QPointer<CommandSurfaceView> m_surface;
    std::optional<CommandMenuKeys> m_keys;
    std::optional<explorer::CommandContext> m_context;
    int m_height = -1;
};

}  // namespace qv::explorerapp
