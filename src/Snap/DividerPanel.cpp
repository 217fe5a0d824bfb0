#include "Snap/DividerPanel.h"

#include <array>
#include <cmath>

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include "PlatformX11/XcbConnection.h"
#include "Snap/DividerInputWindow.h"
#include "Snap/DividerStrip.h"

namespace qv::snap {

namespace {

using platform::XcbConnection;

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

}  // namespace

DividerPanel::Presentation DividerPanel::presentationForDisplay()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return Presentation::translucentWindow;
    // A connection of our own: Qt's is never waited on. Kept for the application's life.
    static QPointer<XcbConnection> connection;
    if (!connection || connection->hasError()) {
        delete connection.data();
        auto opened = XcbConnection::open();
        if (!opened)
            return Presentation::inputOnlyWindow;
        connection = opened->release();
        connection->setParent(QCoreApplication::instance());
    }
    const auto deadline = XcbConnection::Deadline::fromNow();
    static constexpr std::array<const char*, 1> names{"_NET_WM_CM_S0"};
    const QList<xcb_atom_t> atoms = connection->internAtoms(names, deadline);
    if (atoms.value(0) == XCB_ATOM_NONE)
        return Presentation::inputOnlyWindow;
    const auto owner = connection->reply<xcb_get_selection_owner_reply_t>(
        xcb_get_selection_owner(connection->raw(), atoms[0]), deadline);
    // Unknown counts as none: an input-only window is invisible on any display.
    return owner && owner->owner != XCB_WINDOW_NONE ? Presentation::translucentWindow : Presentation::inputOnlyWindow;
}

DividerPanel::DividerPanel(bool ordersFront, Presentation presentation)
    : OverlayPanel(OverlayPanel::floatingLevel), m_ordersFront(ordersFront)
{
    setObjectName(QStringLiteral("dividerPanel"));
    setAccessibleName(QStringLiteral("dividerPanel"));
    setAttribute(Qt::WA_NoSystemBackground);
    if (presentation == Presentation::inputOnlyWindow && ordersFront)
        m_input = DividerInputWindow::create();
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
        if (m_input) {
            connect(m_input.get(), &DividerInputWindow::pressed, strip, &DividerStrip::pointerPressed);
            connect(m_input.get(), &DividerInputWindow::dragged, strip, &DividerStrip::pointerDragged);
            connect(m_input.get(), &DividerInputWindow::released, strip, &DividerStrip::pointerReleased);
        }
    }
    m_strip->setDivider(divider, groupRect);
    m_strip->setGeometry(0, 0, rect->width(), rect->height());
    if (m_input) {
        m_input->setGeometry(*rect);
        m_input->setAxis(divider.axis);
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
