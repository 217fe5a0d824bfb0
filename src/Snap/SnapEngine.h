#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>

#include "Snap/DragConfig.h"
#include "Snap/DragMachine.h"
#include "Snap/EdgeTarget.h"
#include "Snap/Layout.h"
#include "Snap/PanelPresenting.h"
#include "Snap/PointerEvent.h"
#include "Snap/SnapSettings.h"
#include "Snap/Zone.h"
#include "WindowKit/WindowHandle.h"
#include "WindowKit/WindowService.h"

namespace qv::snap {

class MissionControlSensing;
class SnapPreviewPresenting;
class TitleBarProbing;

/// Turns the user's window drags into snaps. Each pointer event, with the usable frame of the screen under the
/// pointer, steps the drag machine, and the engine carries out its output: the layout strip, the preview, the
/// thumbnail a dragged window shrinks to over the strip, and the snap into a strip zone or an edge target. It also
/// serves the keyboard and hover paths (the interactive strip, direct snaps), and puts windows back to the frame they
/// had before their first snap.
///
/// All geometry is top-left global (Qt logical pixels). The collaborators are the owner's and outlive the engine.
/// Windows move by the window service's requested moves: a move may end after the step that asked for it, and
/// what depends on the frame taken (the report, the thumbnail's bookkeeping) waits for its end, never the step. The
/// reports are signals; connect them directly: they are emitted when the snap's move ended, after `lastSnappedFrame`
/// was set. A snap is reported only when the window still exists afterwards: a window that went during the drag or
/// the move is not counted as snapped, and a snap superseded by a later move of its window is never reported. Main
/// thread.
class SnapEngine final : public QObject {
    Q_OBJECT
public:
    SnapEngine(windowkit::WindowService& windows, const SnapSettings& settings, PanelPresenting& panel,
               SnapPreviewPresenting* preview, MissionControlSensing& missionControl, TitleBarProbing& titleBar,
               const DragConfig& config = DragConfig::moduleBase(), QObject* parent = nullptr);
    ~SnapEngine() override;

    const SnapSettings& settings() const { return m_settings; }
    void setSettings(const SnapSettings& settings) { m_settings = settings; }
    /// The frame the most recent reported snap applied; none after a snap whose window went.
    const std::optional<QRectF>& lastSnappedFrame() const { return m_lastSnappedFrame; }
    /// The poll timer should keep running after the release: the strip stays up for clicking.
    bool wantsPointerPolling() const;
    const DragState& state() const { return m_machine.state(); }

    /// One step of drag handling; `screen` is the usable frame of the screen under the pointer.
    void handle(const PointerEvent& event, const QRectF& screen);
    /// Shows the strip for clicking, for `window` on `screen` (panel shortcut, zoom-button hover).
    void openPanel(const windowkit::WindowHandle& window, const QRectF& screen);
    /// Puts the window into the zone of `screen`; `taken` gets the frame it took, or none when it is gone, once the
    /// move ended (never when a later move of the window superseded it). Reports nothing.
    void snap(const windowkit::WindowHandle& window, const Zone& zone, const QRectF& screen,
              windowkit::WindowService::FrameTaken taken);
    /// The same, for a mover that answers before it returns: the frame taken when the move ended during the call;
    /// none when it is gone, and while the move is under way.
    [[nodiscard]] std::optional<QRectF> snap(const windowkit::WindowHandle& window, const Zone& zone,
                                             const QRectF& screen);
    /// Snaps to an edge target and reports it as `edgeSnapped`.
    void snapToEdge(const windowkit::WindowHandle& window, EdgeTarget target, const QRectF& screen, bool isResizable);
    /// Moves the window back to the frame from before its first snap. The frame it took when the move ended during
    /// the call; none without a record, when nothing was applied, and while the move is under way.
    std::optional<QRectF> restore(const windowkit::WindowHandle& window);
    void forget(const windowkit::WindowHandle& window);
    void forget(qint32 ownerPID);
    /// Ends the current drag and starts the machine afresh; the owner hides the strip itself.
    void reset();

    /// Some edge (min x, min y, max x, max y) differs by more than `tolerance`.
    static bool frameDiffers(const QRectF& a, const QRectF& b, double tolerance);
    /// The window covers the expected frame well enough: intersection over union of at least 0.8.
    static bool holdsPlace(const QRectF& expected, const QRectF& actual);

Q_SIGNALS:
    /// A window was snapped into a zone of a layout laid out on `screen`.
    void snapped(const qv::windowkit::WindowHandle& window, const qv::snap::Zone& zone, const qv::snap::Layout& layout,
                 const QRectF& screen);
    /// A window was snapped to an edge target; `holds`: it took the target's place.
    void edgeSnapped(const qv::windowkit::WindowHandle& window, qv::snap::EdgeTarget target, const QRectF& screen,
                     bool holds);
    /// Every left-button press.
    void dragStarted();

private:
    struct InteractiveTarget {
        windowkit::WindowHandle handle;
        QRectF screen;
    };
    struct Pair {
        Layout layout;
        Zone zone;
    };

    bool dragPanelEnabled() const;
    DragInput translate(const PointerEvent& event);
    bool missionControlOpen(const PointerEvent& event);
    void apply(const DragOutput& output, const QRectF& screen);
    bool resolveCandidate(const QPointF& point);
    void resolveAt(const QPointF& point);
    bool windowMoved(const QPointF& point);
    std::optional<EdgeTarget> edgeTarget(const QPointF& point, const DragState& state, const QRectF& screen) const;
    void applyEdgeSnap(const QPointF& point, const DragState& releasedFrom, const QRectF& screen);
    void previewEdge(const QPointF& point, const DragState& state, const QRectF& screen);
    void previewZone(const std::optional<Pair>& pair, const QRectF& screen);
    void showPreviewRect(const QRectF& rect);
    void hidePreview();
    std::optional<Pair> resolve(const std::optional<PanelPresenting::ZoneHit>& hit) const;
    void switchLayoutIfHovered(const QPointF& point);
    void showDragPanel(const QList<Layout>& layouts, const QRectF& screen);
    /// Shrinks the candidate to a thumbnail; the machine hears of it once the window took it.
    void showThumbnail(const QPointF& point);
    void restoreFromThumbnail();
    void dropThumbnailBookkeeping();
    void zoneClicked(qsizetype layout, qsizetype zone);
    void dismissed();
    QList<Layout> enabledLayouts() const;
    void resetDrag();
    void reportSnap(const windowkit::WindowHandle& window, const Zone& zone, const Layout& layout,
                    const QRectF& screen);

    windowkit::WindowService& m_windows;
    PanelPresenting& m_panel;
    SnapSettings m_settings;
    std::optional<QRectF> m_lastSnappedFrame;
    DragMachine m_machine;
    DragConfig m_baseConfig;
    TitleBarProbing& m_titleBar;
    std::optional<QPointF> m_downPoint;
    std::optional<windowkit::WindowHandle> m_candidate;
    bool m_candidateResolutionAttempted = false;
    std::optional<bool> m_titleBarVerdict;
    std::optional<QPointF> m_grabPointAtResolution;
    std::optional<QRectF> m_initialFrame;
    bool m_candidateIsResizable = false;
    QPointF m_lastDragPoint;
    std::optional<QPointF> m_releasePoint;
    QList<Layout> m_dragLayouts;
    std::optional<qsizetype> m_activeLayoutIndex;
    QList<Layout> m_interactiveLayouts;
    std::optional<InteractiveTarget> m_interactiveTarget;
    bool m_suppressedDuringDrag = false;
    QHash<windowkit::WindowHandle, QRectF> m_preSnapFrames;
    SnapPreviewPresenting* m_preview;
    std::optional<QRectF> m_thumbnailRestoreFrame;
    bool m_thumbnailSeededPreSnapFrame = false;
    /// Counts drags, so that a thumbnail's move ending after its drag changes nothing.
    quint64 m_dragSerial = 0;
    std::optional<QRectF> m_previewedRect;
    MissionControlSensing& m_missionControl;
    bool m_lastMissionControlOpen = false;
    QRectF m_currentScreen;
};

}  // namespace qv::snap
