#pragma once

#include <memory>
#include <vector>

#include <QObject>

#include "Snap/GroupResizer.h"
#include "Snap/SnapGroup.h"

namespace qv::snap {

class DividerPanel;

/// The strips over the dividers of one snap group: one divider panel per divider, laid over the boundary between
/// the windows, that reports where a drag wants the divider (`dividerMoved`). Its owner moves the zones and
/// presents again at the new positions; a drag in progress goes on over the same strip.
///
/// Strips are placed through `stripFrame` against the primary screen's height (`ScreenFrames::primaryHeight`)
/// and converted back to window space with the same height before they reach Qt. Main thread only.
class ResizeOverlay final : public QObject {
    Q_OBJECT

public:
    /// When `ordersFront` is false the panels are laid out but never shown.
    explicit ResizeOverlay(bool ordersFront = true, QObject* parent = nullptr);
    ~ResizeOverlay() override;

    /// One strip per divider, `margin` short of each end. Surplus panels are closed, missing ones made; a strip
    /// that would be empty is hidden. No dividers, or a group screen without extent, only hides the panels.
    void present(const SnapGroup& group, const std::vector<Divider>& dividers, double margin);
    /// Hides every panel; they are kept for the next `present`.
    void dismiss();
    /// Closes every panel; a later `present` starts afresh.
    void close();

Q_SIGNALS:
    /// A strip's drag wants `divider` at `position` (a fraction of the group's screen along its axis).
    void dividerMoved(const qv::snap::Divider& divider, double position);

private:
    struct LaterDelete {
        void operator()(DividerPanel* panel) const;
    };
    using PanelPtr = std::unique_ptr<DividerPanel, LaterDelete>;

    bool m_ordersFront;
    std::vector<PanelPtr> m_panels;
};

}  // namespace qv::snap
