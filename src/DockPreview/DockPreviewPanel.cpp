#include "DockPreview/DockPreviewPanel.h"

#include <array>
#include <cmath>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>

#include <xcb/xcb.h>

#include "PlatformX11/XcbConnection.h"
#include "QuorvelleUI/GridMetrics.h"
#include "QuorvelleUI/PanelBackdropView.h"
#include "QuorvelleUI/ScrollableThumbnailHost.h"
#include "QuorvelleUI/SpokenName.h"
#include "QuorvelleUI/WindowThumbnailGrid.h"
#include "WindowKit/CoordinateSpace.h"
#include "WindowKitX11/ScreenFrames.h"

namespace qv::dockpreview {

namespace {

using platform::XcbConnection;

/// Whole pixels of a top-down frame; none for one no screen can hold.
std::optional<QRect> windowRect(const QRectF& frame)
{
    constexpr double limit = 1e6;
    for (const double value : {frame.left(), frame.top(), frame.right(), frame.bottom()})
        if (!std::isfinite(value) || std::abs(value) > limit)
            return std::nullopt;
    const int left = int(std::lround(frame.left()));
    const int top = int(std::lround(frame.top()));
    return QRect(left, top, std::max(1, int(std::lround(frame.right())) - left),
                 std::max(1, int(std::lround(frame.bottom())) - top));
}

}  // namespace

DockPreviewPanel::DockPreviewPanel() : ui::OverlayPanel(ui::OverlayPanel::popUpMenuLevel)
{
    setObjectName(QStringLiteral("dockPreviewPanel"));
    ui::nameInSuiteLanguage(*this, QStringLiteral("dock.panel.title"));
    // y downwards, so the grid's first row is at the top
    auto* backdrop = new ui::PanelBackdropView(QStringLiteral("dockPreviewBackdrop"),
                                               QStringLiteral("dock.panel.title"), backdropCornerRadius, true);
    m_backdrop = backdrop;
    m_host = std::make_unique<ui::ScrollableThumbnailHost>(backdrop, padding);
    ui::WindowThumbnailGrid* grid = m_host->grid();
    grid->setCellSize(m_cellSize);
    grid->setSpacing(spacing);
    // Wired once: replacing a handler later needs no new connection, and a missing one swallows the click.
    connect(grid, &ui::WindowThumbnailGrid::clicked, this, &DockPreviewPanel::cellClicked);
    connect(grid, &ui::WindowThumbnailGrid::actionTriggered, this, &DockPreviewPanel::actionTriggered);
    setContentView(backdrop);
}

DockPreviewPanel::~DockPreviewPanel() = default;

void DockPreviewPanel::setCellSize(QSizeF size)
{
    if (size.width() == m_cellSize.width() && size.height() == m_cellSize.height())
        return;
    m_cellSize = size;
    m_host->grid()->setCellSize(size);
}

QSizeF DockPreviewPanel::panelSize(qsizetype cellCount, QSizeF cellSize, qreal availableWidth)
{
    const qreal limit = std::max(cellSize.width(), widthShare * availableWidth);
    const ui::GridMetrics metrics = ui::GridMetrics::compute(cellCount, cellSize, spacing, limit);
    return metrics.contentSize + QSizeF(2 * padding, 2 * padding);
}

QSizeF DockPreviewPanel::sizeFor(const QList<ui::ThumbnailCell>& cells, qreal availableWidth) const
{
    return panelSize(cells.size(), m_cellSize, availableWidth);
}

void DockPreviewPanel::layOut(const QList<ui::ThumbnailCell>& cells, QSizeF frameSize)
{
    ui::WindowThumbnailGrid* grid = m_host->grid();
    const qreal maxWidth = frameSize.width() - 2 * padding;
    grid->setMaxWidth(std::max(m_cellSize.width(), maxWidth));
    grid->setCells(cells);
    const QSizeF needed = m_host->layout(maxWidth, frameSize.height() - 2 * padding);
    m_backdrop->setGeometry(0, 0, int(std::ceil(needed.width())), int(std::ceil(needed.height())));
    updateMask();
}

void DockPreviewPanel::showCells(const QList<ui::ThumbnailCell>& cells, const QRectF& frame)
{
    layOut(cells, frame.size());
    const auto window =
        windowRect(windowkit::CoordinateSpace::toAccessibility(frame, windowkit::ScreenFrames::primaryHeight()));
    if (window)
        setGeometry(*window);
    m_backdrop->setTranslucent(displayComposites());
    show();
    // The highest level of the suite: nothing of ours needs raising above it again.
    raise();
}

void DockPreviewPanel::renderCells(const QList<ui::ThumbnailCell>& cells)
{
    layOut(cells, QSizeF(size()));
}

void DockPreviewPanel::scrollToTop()
{
    m_host->scrollToTop();
}

void DockPreviewPanel::hidePanel()
{
    dismiss();
}

void DockPreviewPanel::closePanel()
{
    close();
}

bool DockPreviewPanel::isPanelVisible() const
{
    return isVisible();
}

QRectF DockPreviewPanel::frameOnScreen() const
{
    return windowkit::CoordinateSpace::toAppKit(QRectF(geometry()), windowkit::ScreenFrames::primaryHeight());
}

ui::ThumbnailActionSet DockPreviewPanel::thumbnailActions() const
{
    return m_host->grid()->actions();
}

void DockPreviewPanel::setThumbnailActions(const ui::ThumbnailActionSet& actions)
{
    m_host->grid()->setActions(actions);
}

void DockPreviewPanel::resizeEvent(QResizeEvent* event)
{
    ui::OverlayPanel::resizeEvent(event);
    updateMask();
}

void DockPreviewPanel::updateMask()
{
    // The window is cut to the backdrop's rounded card; what the backdrop does not cover is not the panel.
    const QRect card = m_backdrop ? m_backdrop->geometry().intersected(rect()) : QRect();
    if (card.isEmpty()) {
        clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(card), backdropCornerRadius, backdropCornerRadius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void DockPreviewPanel::cellClicked(qsizetype index)
{
    if (m_onClick)
        m_onClick(index);
}

void DockPreviewPanel::actionTriggered(ui::ThumbnailAction action, qsizetype index)
{
    if (m_onAction)
        m_onAction(action, index);
}

bool DockPreviewPanel::displayComposites()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    // A connection of our own, kept for the application's life: Qt's is never waited on.
    static QPointer<XcbConnection> connection;
    if (!connection || connection->hasError()) {
        delete connection.data();
        auto opened = XcbConnection::open();
        if (!opened)
            return false;
        connection = opened->release();
        connection->setParent(QCoreApplication::instance());
    }
    const auto deadline = XcbConnection::Deadline::fromNow();
    static constexpr std::array<const char*, 1> names{"_NET_WM_CM_S0"};
    const QList<xcb_atom_t> atoms = connection->internAtoms(names, deadline);
    if (atoms.value(0) == XCB_ATOM_NONE)
        return false;
    const auto owner = connection->reply<xcb_get_selection_owner_reply_t>(
        xcb_get_selection_owner(connection->raw(), atoms[0]), deadline);
    // Unknown counts as none: an opaque card looks right on any display.
    return owner && owner->owner != XCB_WINDOW_NONE;
}

}  // namespace qv::dockpreview

#include "moc_DockPreviewPanel.cpp"
