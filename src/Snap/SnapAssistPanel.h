#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>

#include <QCoro/QCoroFwd>

#include "QuorvelleCore/Foundation/Subscription.h"
#include "QuorvelleCore/Foundation/Time.h"
#include "QuorvelleUI/OverlayPanel.h"
#include "QuorvelleUI/ThumbnailCell.h"
#include "Snap/AssistPresenting.h"

namespace qv::platform {
class GlobalInputListener;
}
namespace qv::ui {
class WindowThumbnailGrid;
}
namespace qv::windowkit {
class ThumbnailCache;
class ThumbnailImageProviding;
}  // namespace qv::windowkit

namespace qv::snap {

class AssistDimPanel;

/// Snap assist on screen: dims the screen of the offered zones, draws a card over each and puts a titled grid of
/// the candidates' thumbnails into it. A click on a cell reports its zone and window and leaves the panel up;
/// Escape, a press elsewhere on the display or on a card outside its cells hides it and reports why. A press in
/// another window of this process leaves it alone.
///
/// Cells show titles and icons at once; images still fresh in the shared cache are filled in before `showAssist`
/// returns; the other windows are captured together and filled in once all have come back. A load ends when the
/// panel hides or shows again: it then changes no cell, though images still arriving go into the cache.
///
/// Without a compositing manager (followed while the panel lives) the dimmer is not shown and the cards are
/// opaque, the window cut to their shapes. Main thread only.
class SnapAssistPanel final : public ui::OverlayPanel, public AssistPresenting {
    Q_OBJECT
public:
    /// An application's icon by its owner's pid and desktop-file id; a null image for none.
    using IconLookup = std::function<QImage(qint32 ownerPID, const QString& desktopID)>;

    static constexpr QSizeF cellSize{168, 126};
    static constexpr qreal cardInset = 32;
    static constexpr qreal titleAllowance = 58;
    static constexpr qreal titleGap = 6;

    /// `listener`: where Escape and presses elsewhere are watched; none watches nothing (offscreen tests).
    /// `icons`: none shows no icons. `clock` gives the cache's times.
    SnapAssistPanel(windowkit::ThumbnailImageProviding& thumbnails, windowkit::ThumbnailCache& cache,
                    platform::GlobalInputListener* listener = nullptr, IconLookup icons = {},
                    SteadyNow clock = systemSteadyNow());
    ~SnapAssistPanel() override;

    void showAssist(const QList<QRectF>& zones, const QList<windowkit::WindowInfo>& candidates) override;
    void hideAssist() override;
    /// Hides the panel and its dimmer and ends the load; never reports.
    void dismiss() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Load;

    void build(const QList<QRectF>& zones, const QSizeF& size);
    QList<ui::ThumbnailCell> cellsWith(const QHash<quint32, QImage>& images);
    QImage icon(const windowkit::WindowInfo& window);
    void apply(const QHash<quint32, QImage>& images);
    void loadThumbnails();
    static QCoro::Task<void> runLoad(QPointer<SnapAssistPanel> self, std::shared_ptr<Load> load,
                                     QList<windowkit::WindowHandle> handles, double now);
    void installMonitors();
    void removeMonitors();
    void dismissByUser(const AssistInput& input);
    bool isOnCell(const QPointF& point) const;
    void setCompositing(bool compositing);
    void updateMask();
    void placeDimmer(const QRectF& unionTopLeft);

    windowkit::ThumbnailImageProviding& m_thumbnails;
    windowkit::ThumbnailCache& m_cache;
    platform::GlobalInputListener* m_listener;
    IconLookup m_icons;
    SteadyNow m_clock;
    QList<windowkit::WindowInfo> m_candidates;
    QList<QPointer<ui::WindowThumbnailGrid>> m_grids;
    QList<qsizetype> m_gridCounts;
    /// The zones in the panel's coordinates, for the cards and the window shape.
    QList<QRectF> m_cards;
    std::shared_ptr<Load> m_load;
    QHash<QString, QImage> m_iconCache;
    std::optional<qv::Subscription> m_keyMonitor;
    std::optional<qv::Subscription> m_clickMonitor;
    bool m_localMonitor = false;
    bool m_compositing = false;
    std::unique_ptr<AssistDimPanel> m_dim;
};

}  // namespace qv::snap
