#include "Snap/DividerPanel.h"

#include <cmath>

#include "PlatformX11/CompositorWatch.h"
#include "QuorvelleUI/SpokenName.h"
#include "Snap/DividerStrip.h"
#include "WindowKitX11/X11InputStrip.h"

namespace qv::snap {

namespace {

/// Whole pixels; none for a value no screen can hold.
std::optional<QRect> windowRect(const QRectF& frame)
{
    constexpr double limit = 1e6;
    for (const double value : {frame.left(), frame.top(), frame.right(), frame.bottom()})
        if (!std::isfinite(value) || std::abs(value) > limit)
            return std::nullopt;
    const int left = int(std::lround(frame.left()));
    const int top = int(std::lround(frame.top()));
    const QRect rect(left, top, int(std::lround(frame.right())) - left, int(std::lround(frame.bottom())) - top);
    if (rect.width() <= 0 || rect.height() <= 0)
        return std::nullopt;
    return rect;
}

/// A vertical divider moves left and right.
windowkit::X11InputStrip::ResizeCursor inputStripCursor(Axis axis)
{
    return axis == Axis::vertical ? windowkit::X11InputStrip::ResizeCursor::leftRight
                                  : windowkit::X11InputStrip::ResizeCursor::upDown;
}

}  // namespace

DividerPanel::Presentation DividerPanel::presentationForDisplay()
{
    // Off X11 the watch always answers yes.
    return platform::CompositorWatch::shared().isCompositing() ? Presentation::translucentWindow
                                                               : Presentation::inputOnlyWindow;
}

DividerPanel::DividerPanel(bool ordersFront) : OverlayPanel(OverlayPanel::floatingLevel), m_ordersFront(ordersFront)
{
    setObjectName(QStringLiteral("dividerPanel"));
    ui::nameInSuiteLanguage(*this, QStringLiteral("snap.divider.panel"));
    setAttribute(Qt::WA_NoSystemBackground);
    platform::CompositingSensing& watch = platform::CompositorWatch::shared();
    setPresentation(presentationForDisplay());
    connect(&watch, &platform::CompositingSensing::compositingChanged, this, [this](bool compositing) {
        setPresentation(compositing ? Presentation::translucentWindow : Presentation::inputOnlyWindow);
    });
}

void DividerPanel::setPresentation(Presentation presentation)
{
    if (!m_ordersFront || (presentation == Presentation::inputOnlyWindow) == bool(m_input))
        return;
    const bool shown = isShown();
    if (presentation == Presentation::translucentWindow) {
        m_input.reset();
        if (shown) {
            show();
            raise();
        }
        return;
    }
    m_input = windowkit::X11InputStrip::create();
    if (!m_input)
        return;
    // A window drawn opaque would hide what lies under the boundary.
    OverlayPanel::dismiss();
    if (m_strip) {
        connectInput();
        m_input->setGeometry(geometry());
        m_input->setCursor(inputStripCursor(m_axis));
        if (shown)
            m_input->show();
    }
}

void DividerPanel::connectInput()
{
    connect(m_input.get(), &windowkit::X11InputStrip::pressed, m_strip.data(), &DividerStrip::pointerPressed);
    connect(m_input.get(), &windowkit::X11InputStrip::dragged, m_strip.data(), &DividerStrip::pointerDragged);
    connect(m_input.get(), &windowkit::X11InputStrip::released, m_strip.data(), &DividerStrip::pointerReleased);
}

DividerPanel::~DividerPanel() = default;

bool DividerPanel::place(const QRectF& frame, const Divider& divider, const QRectF& groupRect)
{
    const auto rect = windowRect(frame);
    if (!rect) {
        dismiss();
        return false;
    }
    setGeometry(*rect);
    if (!m_strip) {
        auto* strip = new DividerStrip(divider, groupRect);
        connect(strip, &DividerStrip::moveRequested, this, &DividerPanel::moveRequested);
        setContentView(strip);
        m_strip = strip;
        if (m_input)
            connectInput();
    }
    m_axis = divider.axis;
    m_strip->setDivider(divider, groupRect);
    m_strip->setGeometry(0, 0, rect->width(), rect->height());
    if (m_input) {
        m_input->setGeometry(*rect);
        m_input->setCursor(inputStripCursor(divider.axis));
    }
    return true;
}

void DividerPanel::orderFront()
{
    if (!m_ordersFront || !m_strip)
        return;
    if (m_input) {
        m_input->show();
        return;
    }
    show();
    raise();
}

void DividerPanel::dismiss()
{
    if (m_input)
        m_input->hide();
    OverlayPanel::dismiss();
}

bool DividerPanel::isShown() const
{
    return m_input ? m_input->isShown() : isVisible();
}

}  // namespace qv::snap

#include "moc_DividerPanel.cpp"
