#include "Switcher/SwitcherPanel.h"

#include <cmath>

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

#include "PlatformX11/CompositorWatch.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/PanelBackdropView.h"
#include "QuorvelleUI/ScrollableThumbnailHost.h"
#include "QuorvelleUI/SystemPalette.h"
#include "QuorvelleUI/WindowThumbnailGrid.h"
#include "WindowKit/CoordinateSpace.h"
#include "WindowKitX11/ScreenFrames.h"

namespace qv::switcher {

SwitcherPanelPresenting::~SwitcherPanelPresenting() = default;

SwitcherPanel::SwitcherPanel() : SwitcherPanel(platform::CompositorWatch::shared()) {}

SwitcherPanel::SwitcherPanel(platform::CompositingSensing& compositing)
    : ui::OverlayPanel(ui::OverlayPanel::floatingLevel), m_compositing(compositing)
{
    setObjectName(QStringLiteral("switcherPanel"));
    retitle();
    auto* backdrop = new ui::PanelBackdropView(QStringLiteral("switcherBackdrop"),
                                               QStringLiteral("switcher.panel.title"), backdropCornerRadius, false);
    m_backdrop = backdrop;
    m_host = std::make_unique<ui::ScrollableThumbnailHost>(backdrop, padding);
    ui::WindowThumbnailGrid* grid = m_host->grid();
    grid->setCellSize(m_cellSize);
    // Wired once; a handler the module cleared makes the grid's report do nothing.
    connect(grid, &ui::WindowThumbnailGrid::hovered, this, [this](qsizetype index) {
        if (m_onHover)
            m_onHover(index);
    });
    connect(grid, &ui::WindowThumbnailGrid::clicked, this, [this](qsizetype index) {
        if (m_onClick)
            m_onClick(index);
    });
    connect(grid, &ui::WindowThumbnailGrid::actionTriggered, this, [this](ui::ThumbnailAction action, qsizetype index) {
        if (m_onAction)
            m_onAction(action, index);
    });
    setContentView(backdrop);
    connect(&compositing, &platform::CompositingSensing::compositingChanged, this, &SwitcherPanel::updateShape);
}

SwitcherPanel::~SwitcherPanel() = default;

void SwitcherPanel::retitle()
{
    const QString title = L::string(QStringLiteral("switcher.panel.title"));
    setWindowTitle(title);
    setAccessibleName(title);
}

void SwitcherPanel::changeEvent(QEvent* event)
{
    // The panel lives as long as the module: its name follows the suite's language.
    if (event->type() == QEvent::LanguageChange)
        retitle();
    ui::OverlayPanel::changeEvent(event);
}

bool SwitcherPanel::isScrolling() const
{
    return m_host->isScrolling();
}

std::optional<QRectF> SwitcherPanel::currentArea() const
{
    if (m_shownOn)
        return m_shownOn;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return windowkit::CoordinateSpace::toAppKit(QRectF(screen->availableGeometry()),
                                                    windowkit::ScreenFrames::primaryHeight());
    return std::nullopt;
}

QSizeF SwitcherPanel::layOutWithin(std::optional<QRectF> area)
{
    const QSizeF limit = area ? QSizeF(area->width() * screenShare, area->height() * screenShare) : fallbackArea;
    m_host->grid()->setMaxWidth(std::max(m_cellSize.width(), limit.width()));
    return m_host->layout(limit.width(), limit.height());
}

void SwitcherPanel::setCellSize(QSizeF size)
{
    if (size.width() == m_cellSize.width() && size.height() == m_cellSize.height())
        return;
    m_cellSize = size;
    m_host->grid()->setCellSize(size);
    apply(layOutWithin(currentArea()));
}

ui::ThumbnailActionSet SwitcherPanel::actions() const
{
    return m_host->grid()->actions();
}

void SwitcherPanel::setActions(const ui::ThumbnailActionSet& actions)
{
    m_host->grid()->setActions(actions);
}

void SwitcherPanel::render(const QList<ui::ThumbnailCell>& cells, qsizetype selected)
{
    ui::WindowThumbnailGrid* grid = m_host->grid();
    const qsizetype count = cells.size();
    grid->setCells(cells);
    grid->setSelectedIndex(selected >= 0 && selected < count ? std::optional<qsizetype>(selected) : std::nullopt);
    apply(layOutWithin(currentArea()));
    m_host->revealSelection();
}

void SwitcherPanel::show(std::optional<QRectF> usableFrame)
{
    if (usableFrame)
        m_shownOn = usableFrame;
    apply(layOutWithin(usableFrame ? usableFrame : std::optional<QRectF>()));
    if (usableFrame)
        centreIn(*usableFrame);
    QWidget::show();
    raise();
}

void SwitcherPanel::hide()
{
    dismiss();
}

void SwitcherPanel::close()
{
    QWidget::close();
}

void SwitcherPanel::apply(QSizeF size)
{
    if (size.width() == m_applied.width() && size.height() == m_applied.height())
        return;
    m_applied = size;
    const QSize whole(int(std::ceil(size.width())), int(std::ceil(size.height())));
    resize(whole);
    m_backdrop->setGeometry(0, 0, whole.width(), whole.height());
    updateShape();
    if (isVisible()) {
        if (const auto area = currentArea())
            centreIn(*area);
    }
}

void SwitcherPanel::updateShape()
{
    if (m_compositing.isCompositing()) {
        clearMask();
        return;
    }
    // The card's corners are transparent, which without a compositing manager comes out black: the window takes
    // the card's shape, and the display shows there instead.
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size())), backdropCornerRadius, backdropCornerRadius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void SwitcherPanel::centreIn(const QRectF& usableFrame)
{
    const QPointF centre = usableFrame.center();
    const QRectF frame(centre.x() - m_applied.width() / 2, centre.y() - m_applied.height() / 2, m_applied.width(),
                       m_applied.height());
    const QRectF window = windowkit::CoordinateSpace::toAccessibility(frame, windowkit::ScreenFrames::primaryHeight());
    move(int(std::lround(window.x())), int(std::lround(window.y())));
}

}  // namespace qv::switcher

#include "moc_SwitcherPanel.cpp"
