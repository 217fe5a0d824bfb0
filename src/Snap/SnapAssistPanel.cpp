#include "Snap/SnapAssistPanel.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include "PlatformX11/CompositorWatch.h"
#include "PlatformX11/Input/GlobalInputListener.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/OwnPresses.h"
#include "QuorvelleUI/SpokenName.h"
#include "QuorvelleUI/SystemPalette.h"
#include "QuorvelleUI/WindowThumbnailGrid.h"
#include "Snap/PanelStacking.h"
#include "Snap/SnapAssistGrid.h"
#include "WindowKit/CoordinateSpace.h"
#include "WindowKit/Geometry.h"
#include "WindowKitThumbnails/ThumbnailCache.h"
#include "WindowKitThumbnails/ThumbnailImageProviding.h"
#include "WindowKitX11/ScreenFrames.h"

namespace qv::snap {

using ui::SystemColor;
using ui::SystemPalette;
using windowkit::CoordinateSpace;
using windowkit::WindowHandle;
namespace geometry = qv::windowkit::geometry;

namespace {

constexpr qreal kCardRadius = 10;
constexpr qreal kPlateRadius = 12;
constexpr qreal kPlateBorder = 2;
/// Beyond any screen: a frame past it is not placed.
constexpr double kLimit = 1e6;

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

/// Whole pixels of a frame known to be finite and bounded.
QRect pixels(const QRectF& frame)
{
    const int left = int(std::lround(frame.left()));
    const int top = int(std::lround(frame.top()));
    return QRect(left, top, int(std::lround(frame.right())) - left, int(std::lround(frame.bottom())) - top);
}

bool bounded(const QRectF& frame)
{
    for (const double value : {frame.left(), frame.top(), frame.right(), frame.bottom()})
        if (!std::isfinite(value) || std::abs(value) > kLimit)
            return false;
    return true;
}

/// The cards behind the grids, and the grids' plates: fills here, the plates' borders drawn above the grids by
/// `PlateBorder`.
class AssistBackdropView final : public QWidget {
public:
    explicit AssistBackdropView(QWidget* parent) : QWidget(parent)
    {
        // Drawing only: a screen reader passes over it.
        setObjectName(QStringLiteral("snap.assist.backdrop"));
    }

    void setContent(QList<QRectF> cards, QList<QRectF> plates, bool translucent)
    {
        m_cards = std::move(cards);
        m_plates = std::move(plates);
        m_translucent = translucent;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(event->rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        const QColor background = SystemPalette::color(SystemColor::windowBackground);
        const QColor card = m_translucent ? withAlpha(background, 0.9) : background;
        const QColor plate = m_translucent ? withAlpha(background, 0.96) : background;
        const QPen outline(SystemPalette::color(SystemColor::separator), 1);
        for (const QRectF& zone : std::as_const(m_cards)) {
            if (!zone.intersects(QRectF(event->rect())))
                continue;
            QPainterPath path;
            path.addRoundedRect(zone.adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
            painter.fillPath(path, card);
            painter.strokePath(path, outline);
        }
        for (const QRectF& frame : std::as_const(m_plates)) {
            QPainterPath path;
            path.addRoundedRect(frame, kPlateRadius, kPlateRadius);
            painter.fillPath(path, plate);
        }
    }

private:
    QList<QRectF> m_cards;
    QList<QRectF> m_plates;
    bool m_translucent = false;
};

/// The accent border of a grid's plate, over the grid's cells; lets the pointer through to them.
class PlateBorder final : public QWidget {
public:
    explicit PlateBorder(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("snap.assist.plate"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const qreal half = kPlateBorder / 2;
        path.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kPlateRadius, kPlateRadius);
        painter.strokePath(path, QPen(SystemPalette::color(SystemColor::controlAccent), kPlateBorder));
    }
};

}  // namespace

/// Dims one screen under the assist; every click goes through it.
class AssistDimPanel final : public ui::OverlayPanel {
public:
    AssistDimPanel() : OverlayPanel(floatingLevel)
    {
        setObjectName(QStringLiteral("snap.assist.dimmer"));
        ui::nameInSuiteLanguage(*this, QStringLiteral("snap.assist.dimmer"));
        setWindowFlag(Qt::WindowTransparentForInput);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), QColor(0, 0, 0, 89));  // black at 0.35
    }
};

/// One thumbnail load: ended by the panel when it hides or shows again.
struct SnapAssistPanel::Load {
    bool cancelled = false;
};

SnapAssistPanel::SnapAssistPanel(windowkit::ThumbnailImageProviding& thumbnails, windowkit::ThumbnailCache& cache,
                                 platform::GlobalInputListener* listener, IconLookup icons, SteadyNow clock)
    : OverlayPanel(floatingLevel), m_thumbnails(thumbnails), m_cache(cache), m_listener(listener),
      m_icons(std::move(icons)), m_clock(std::move(clock)), m_dim(std::make_unique<AssistDimPanel>())
{
    setObjectName(QStringLiteral("snap.assist"));
    ui::nameInSuiteLanguage(*this, QStringLiteral("snap.assist"));
    // Made before the first press it is asked about.
    ui::OwnPresses::shared();
    platform::CompositingSensing& watch = platform::CompositorWatch::shared();
    m_compositing = watch.isCompositing();
    connect(&watch, &platform::CompositingSensing::compositingChanged, this, &SnapAssistPanel::setCompositing);
}

SnapAssistPanel::~SnapAssistPanel()
{
    if (m_load)
        m_load->cancelled = true;
    removeMonitors();
}

void SnapAssistPanel::showAssist(const QList<QRectF>& zones, const QList<windowkit::WindowInfo>& candidates)
{
    if (zones.isEmpty()) {
        dismiss();
        return;
    }
    const qreal height = windowkit::ScreenFrames::primaryHeight();
    QList<QRectF> converted;
    QRectF united;
    for (const QRectF& zone : zones) {
        const QRectF bottomUp = CoordinateSpace::toAppKit(zone, height);
        converted.append(bottomUp);
        united = united.isNull() ? bottomUp : united.united(bottomUp);
    }
    const QRectF frame = CoordinateSpace::toAccessibility(united, height);
    if (!bounded(frame) || pixels(frame).isEmpty()) {
        dismiss();
        return;
    }
    m_candidates = candidates;
    // In the panel's own coordinates, measured from the union's top-left corner.
    QList<QRectF> local;
    for (const QRectF& zone : std::as_const(converted))
        local.append(CoordinateSpace::toAccessibility(zone, height).translated(-frame.topLeft()));
    const QRect window = pixels(frame);
    build(local, window.size());

    placeDimmer(frame);
    setGeometry(window);
    updateMask();
    show();
    raise();
    if (m_dim->isVisible())
        stackDirectlyBelow(*m_dim, *this);
    installMonitors();
    loadThumbnails();
}

void SnapAssistPanel::hideAssist()
{
    dismiss();
}

void SnapAssistPanel::dismiss()
{
    m_dim->dismiss();
    if (m_load)
        m_load->cancelled = true;
    m_load.reset();
    removeMonitors();
    OverlayPanel::dismiss();
}

void SnapAssistPanel::placeDimmer(const QRectF& unionTopLeft)
{
    QScreen* target = nullptr;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (QRectF(screen->geometry()).intersects(unionTopLeft)) {
            target = screen;
            break;
        }
    }
    if (!target)
        target = QGuiApplication::primaryScreen();
    // Without compositing the dimming would be an opaque black screen.
    if (!target || !m_compositing) {
        m_dim->dismiss();
        return;
    }
    m_dim->setGeometry(target->geometry());
    m_dim->show();
    m_dim->raise();
}

void SnapAssistPanel::build(const QList<QRectF>& zones, const QSizeF& size)
{
    auto* container = new QWidget;
    container->setObjectName(QStringLiteral("snap.assist.content"));
    container->setGeometry(0, 0, int(size.width()), int(size.height()));
    auto* backdrop = new AssistBackdropView(container);
    backdrop->setGeometry(container->rect());

    m_grids.clear();
    m_gridCounts.clear();
    m_cards = zones;
    QList<QRectF> plates;
    const QList<ui::ThumbnailCell> cells = cellsWith({});
    const QString title = L::string(QStringLiteral("snap.assist.title"));
    const QLocale locale = L::locale();
    for (qsizetype i = 0; i < zones.size(); ++i) {
        const QRectF zone = zones[i];
        auto* grid = new ui::WindowThumbnailGrid(container);
        grid->setObjectName(QStringLiteral("snap.assist.grid.%1").arg(i));
        // Made at every show: the names are in the language of that moment.
        grid->setAccessibleName(
            L::string(QStringLiteral("snap.assist.grid")).arg(locale.toString(i + 1), locale.toString(zones.size())));
        grid->setCellSize(cellSize);
        grid->setMaxWidth(std::max(zone.width() - cardInset, cellSize.width()));
        // No hover actions: a button here would do nothing.
        grid->setActions({});
        const qsizetype count = SnapAssist::fittingCandidates(m_candidates.size(), cellSize, grid->spacing(),
                                                              QSizeF(grid->maxWidth(), zone.height() - titleAllowance));
        m_gridCounts.append(count);
        grid->setCells(cells.mid(0, count));
        const QSizeF content = grid->metrics().contentSize;
        const QRectF gridFrame(zone.center().x() - content.width() / 2, zone.center().y() - content.height() / 2,
                               content.width(), content.height());
        grid->setGeometry(pixels(gridFrame));
        plates.append(QRectF(grid->geometry()));
        const QPointer<SnapAssistPanel> self(this);
        connect(grid, &ui::WindowThumbnailGrid::clicked, this, [self, i](qsizetype cell) {
            if (!self || cell < 0 || cell >= self->m_candidates.size())
                return;
            self->reportPick(i, self->m_candidates[cell].handle);
        });

        auto* border = new PlateBorder(container);
        border->setGeometry(grid->geometry());

        auto* label = new QLabel(title, container);
        label->setObjectName(QStringLiteral("snap.assist.title.%1").arg(i));
        label->setAccessibleName(title);
        QFont font = label->font();
        font.setPointSizeF(13);
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        // The card's width, not the grid's: a grid of one or two cells is narrower than the title, which then
        // showed cut at both ends; a card narrower still wraps it.
        label->setWordWrap(true);
        const int labelWidth = std::max(grid->width(), int(std::floor(zone.width() - cardInset)));
        const int labelHeight = label->heightForWidth(labelWidth);
        label->setGeometry(grid->x() + grid->width() / 2 - labelWidth / 2, grid->y() - int(titleGap) - labelHeight,
                           labelWidth, labelHeight);
        m_grids.append(grid);
    }
    backdrop->setContent(zones, plates, m_compositing);
    setContentView(container);
}

QImage SnapAssistPanel::icon(const windowkit::WindowInfo& window)
{
    if (!window.bundleID || window.bundleID->isEmpty())
        return {};
    if (const auto found = m_iconCache.constFind(*window.bundleID); found != m_iconCache.cend())
        return *found;
    if (!m_icons)
        return {};
    const QImage image = m_icons(window.handle.ownerPID, *window.bundleID);
    // A miss is asked again next time: the application may be installed by then.
    if (!image.isNull())
        m_iconCache.insert(*window.bundleID, image);
    return image;
}

QList<ui::ThumbnailCell> SnapAssistPanel::cellsWith(const QHash<quint32, QImage>& images)
{
    QList<ui::ThumbnailCell> cells;
    cells.reserve(m_candidates.size());
    for (const windowkit::WindowInfo& window : std::as_const(m_candidates)) {
        ui::ThumbnailCell cell;
        cell.handle = window.handle;
        cell.title = window.title;
        cell.appName = window.appName;
        cell.isMinimized = window.isMinimized;
        cell.appIcon = icon(window);
        if (window.handle.id)
            cell.thumbnail = images.value(*window.handle.id);
        cell.showsActions = true;
        cells.append(std::move(cell));
    }
    return cells;
}

void SnapAssistPanel::apply(const QHash<quint32, QImage>& images)
{
    const QList<ui::ThumbnailCell> cells = cellsWith(images);
    for (qsizetype i = 0; i < m_grids.size() && i < m_gridCounts.size(); ++i)
        if (m_grids[i])
            m_grids[i]->setCells(cells.mid(0, std::min(m_gridCounts[i], cells.size())));
}

void SnapAssistPanel::loadThumbnails()
{
    if (m_load)
        m_load->cancelled = true;
    m_load.reset();
    QList<WindowHandle> handles;
    for (const windowkit::WindowInfo& window : std::as_const(m_candidates))
        handles.append(window.handle);
    if (handles.isEmpty())
        return;
    m_load = std::make_shared<Load>();
    runLoad(QPointer(this), m_load, std::move(handles), windowkit::ThumbnailCache::seconds(m_clock()));
}

QCoro::Task<void> SnapAssistPanel::runLoad(QPointer<SnapAssistPanel> self, std::shared_ptr<Load> load,
                                           QList<WindowHandle> handles, double now)
{
    // Provider and cache outlive every panel; taken now, while the panel surely exists.
    windowkit::ThumbnailImageProviding& thumbnails = self->m_thumbnails;
    windowkit::ThumbnailCache& cache = self->m_cache;
    QHash<quint32, QImage> hits;
    QList<WindowHandle> misses;
    for (const WindowHandle& handle : std::as_const(handles)) {
        if (!handle.id) {
            misses.append(handle);
            continue;
        }
        const QImage image = cache.fresh(handle, now);
        if (image.isNull())
            misses.append(handle);
        else
            hits.insert(*handle.id, image);
    }
    if (load->cancelled)
        co_return;
    if (!hits.isEmpty() && self)
        self->apply(hits);
    if (misses.isEmpty())
        co_return;

    // Every capture asked for at once, taken as each finishes.
    QList<QFuture<QImage>> pending;
    QList<WindowHandle> pendingHandles;
    for (const WindowHandle& handle : std::as_const(misses)) {
        pending.append(thumbnails.thumbnail(handle, cellSize));
        pendingHandles.append(handle);
    }
    QHash<quint32, QImage> results;
    while (!pending.isEmpty()) {
        const QtFuture::WhenAnyResult<QImage> done = co_await QtFuture::whenAny(pending.begin(), pending.end());
        const qsizetype index = done.index;
        if (index < 0 || index >= pending.size())
            break;
        const QFuture<QImage> future = pending.takeAt(index);
        const WindowHandle handle = pendingHandles.takeAt(index);
        const QImage image = !future.isCanceled() && future.resultCount() > 0 ? future.result() : QImage();
        cache.store(image, handle, now);
        if (handle.id && !image.isNull())
            results.insert(*handle.id, image);
    }
    if (load->cancelled || results.isEmpty() || !self)
        co_return;
    for (auto it = results.cbegin(); it != results.cend(); ++it)
        hits.insert(it.key(), it.value());
    self->apply(hits);
}

bool SnapAssistPanel::isOnCell(const QPointF& point) const
{
    for (const QPointer<ui::WindowThumbnailGrid>& grid : m_grids) {
        if (!grid)
            continue;
        const QPointF inGrid = point - QPointF(grid->pos());
        if (windowkit::geometry::containsPointInclusive(QRectF(grid->rect()), inGrid) && grid->indexAt(inGrid))
            return true;
    }
    return false;
}

void SnapAssistPanel::installMonitors()
{
    if (!m_localMonitor) {
        qApp->installEventFilter(this);
        m_localMonitor = true;
    }
    if (m_keyMonitor || !m_listener)
        return;
    const QPointer<SnapAssistPanel> self(this);
    m_keyMonitor = m_listener->observeEscape([self] {
        if (self && self->isVisible())
            self->dismissByUser(AssistInput::escape());
    });
    m_clickMonitor = m_listener->observePointer([self](const platform::GlobalPointerEvent& event) {
        const bool press = event.kind == platform::GlobalPointerEvent::Kind::press;
        // A press on a window of this process is the event filter's to judge, also when it already moved the panel.
        if (self && press && (event.button == 1 || event.button == 3) && self->isVisible()
            && !ui::OwnPresses::shared().isOwn(event.position, event.receivedAt))
            self->dismissByUser(AssistInput::clickOutside());
    });
}

void SnapAssistPanel::removeMonitors()
{
    m_keyMonitor.reset();
    m_clickMonitor.reset();
    if (m_localMonitor) {
        qApp->removeEventFilter(this);
        m_localMonitor = false;
    }
}

bool SnapAssistPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress || !isVisible())
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (!widget || widget->window() != this
        || !(mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton))
        return false;
    const QPointF point = mouse->globalPosition() - QPointF(geometry().topLeft());
    if (isOnCell(point))
        return false;
    dismissByUser(AssistInput::clickOutside());
    return true;
}

void SnapAssistPanel::dismissByUser(const AssistInput& input)
{
    dismiss();
    reportDismiss(input);
}

void SnapAssistPanel::setCompositing(bool compositing)
{
    if (compositing == m_compositing)
        return;
    m_compositing = compositing;
    if (!isVisible())
        return;
    // Shown again so the cards, the window shape and the dimmer match the display now.
    updateMask();
    if (auto* backdrop = findChild<AssistBackdropView*>())
        backdrop->setContent(
            m_cards,
            [&] {
                QList<QRectF> plates;
                for (const auto& grid : std::as_const(m_grids))
                    if (grid)
                        plates.append(QRectF(grid->geometry()));
                return plates;
            }(),
            compositing);
    placeDimmer(QRectF(geometry()));
    raise();
    if (m_dim->isVisible())
        stackDirectlyBelow(*m_dim, *this);
}

void SnapAssistPanel::updateMask()
{
    if (m_compositing) {
        clearMask();
        return;
    }
    // Outside the cards the window would show black; the rest of the display shows there instead.
    QRegion region;
    for (const QRectF& card : std::as_const(m_cards)) {
        QPainterPath path;
        path.addRoundedRect(card, kCardRadius, kCardRadius);
        region += QRegion(path.toFillPolygon().toPolygon());
    }
    setMask(region);
}

}  // namespace qv::snap

#include "moc_SnapAssistPanel.cpp"
