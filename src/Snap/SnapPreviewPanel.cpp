#include "Snap/SnapPreviewPanel.h"

#include <cmath>

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include "PlatformX11/CompositorWatch.h"
#include "QuorvelleUI/SpokenName.h"
#include "QuorvelleUI/SystemPalette.h"
#include "Snap/PanelStacking.h"
#include "WindowKit/CoordinateSpace.h"
#include "WindowKitX11/ScreenFrames.h"

namespace qv::snap {

using ui::SystemColor;
using ui::SystemPalette;
using windowkit::CoordinateSpace;

namespace {
constexpr int kBorder = 2;
}

SnapPreviewPanel::SnapPreviewPanel() : OverlayPanel(snapPreviewLevel)
{
    setObjectName(QStringLiteral("snap.preview"));
    ui::nameInSuiteLanguage(*this, QStringLiteral("snap.preview"));
    setWindowFlag(Qt::WindowTransparentForInput);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    platform::CompositingSensing& watch = platform::CompositorWatch::shared();
    m_translucent = watch.isCompositing();
    connect(&watch, &platform::CompositingSensing::compositingChanged, this, &SnapPreviewPanel::setTranslucent);
}

void SnapPreviewPanel::setTranslucent(bool translucent)
{
    if (translucent == m_translucent)
        return;
    m_translucent = translucent;
    updateMask();
    update();
}

void SnapPreviewPanel::showPreview(const QRectF& frame)
{
    // Converted there and back as every panel places itself; the pair is exact.
    const qreal height = windowkit::ScreenFrames::primaryHeight();
    const QRectF placed =
        CoordinateSpace::toAccessibility(CoordinateSpace::toAppKit(frame, height), height).normalized();
    if (!(placed.width() > 1 && placed.height() > 1) || !std::isfinite(placed.x()) || !std::isfinite(placed.y())
        || std::abs(placed.x()) > 1e6 || std::abs(placed.y()) > 1e6 || placed.width() > 1e6 || placed.height() > 1e6) {
        hidePreview();
        return;
    }
    const int left = int(std::lround(placed.left()));
    const int top = int(std::lround(placed.top()));
    setGeometry(QRect(left, top, std::max(2, int(std::lround(placed.right())) - left),
                      std::max(2, int(std::lround(placed.bottom())) - top)));
    if (!isVisible())
        show();
    restack();
}

void SnapPreviewPanel::hidePreview()
{
    OverlayPanel::dismiss();
}

void SnapPreviewPanel::resizeEvent(QResizeEvent*)
{
    updateMask();
}

void SnapPreviewPanel::updateMask()
{
    if (m_translucent) {
        clearMask();
        return;
    }
    // The ring alone: without compositing the inside must not cover the windows below.
    const QRegion outer(rect());
    setMask(outer.subtracted(QRegion(rect().adjusted(kBorder, kBorder, -kBorder, -kBorder))));
}

void SnapPreviewPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = SystemPalette::color(SystemColor::controlAccent);
    const QRectF inner = QRectF(rect()).adjusted(kBorder / 2.0, kBorder / 2.0, -kBorder / 2.0, -kBorder / 2.0);
    if (!m_translucent) {
        painter.fillRect(rect(), accent);
        return;
    }
    QPainterPath path;
    path.addRoundedRect(inner, 8, 8);
    QColor fill = accent;
    fill.setAlphaF(0.22f);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillPath(path, fill);
    painter.strokePath(path, QPen(accent, kBorder));
}

void SnapPreviewPanel::restack()
{
    for (const QPointer<QWidget>& panel : std::as_const(m_above)) {
        if (panel && panel->isVisible()) {
            stackDirectlyBelow(*this, *panel);
            return;
        }
    }
}

}  // namespace qv::snap

#include "moc_SnapPreviewPanel.cpp"
