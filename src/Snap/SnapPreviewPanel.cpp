#include "Snap/SnapPreviewPanel.h"

#include <cmath>

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <xcb/xcb.h>

#include "QuorvelleUI/SystemPalette.h"
#include "Snap/DividerPanel.h"
#include "WindowKit/CoordinateSpace.h"
#include "WindowKitX11/ScreenFrames.h"

namespace qv::snap {

using ui::SystemColor;
using ui::SystemPalette;
using windowkit::CoordinateSpace;

namespace {
constexpr int kBorder = 2;
}

SnapPreviewPanel::SnapPreviewPanel()
    : OverlayPanel(snapPreviewLevel),
      m_translucent(DividerPanel::presentationForDisplay() == DividerPanel::Presentation::translucentWindow)
{
    setObjectName(QStringLiteral("snap.preview"));
    setAccessibleName(QStringLiteral("snap.preview"));
    setWindowFlag(Qt::WindowTransparentForInput);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_translucent)
        setAttribute(Qt::WA_TranslucentBackground);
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
    if (m_translucent)
        return;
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
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !isVisible())
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return;
    for (const QPointer<QWidget>& panel : std::as_const(m_above)) {
        if (!panel || !panel->isVisible())
            continue;
        // Requests only on Qt's connection: nothing waits for a reply there.
        const quint32 values[] = {quint32(panel->winId()), XCB_STACK_MODE_BELOW};
        xcb_configure_window(x11->connection(), quint32(winId()),
                             XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
        xcb_flush(x11->connection());
        return;
    }
}

}  // namespace qv::snap
