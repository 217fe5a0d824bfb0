#pragma once

#include <memory>

#include <QPointer>
#include <QRectF>

#include "QuorvelleUI/OverlayPanel.h"
#include "Snap/GroupResizer.h"

namespace qv::windowkit {
class X11InputStrip;
}  // namespace qv::windowkit

namespace qv::snap {

class DividerStrip;

/// The overlay panel at the floating level that holds one divider's strip. It takes the pointer and casts no
/// shadow. How it stays invisible depends on the display:
/// - with a compositing manager (an owner of _NET_WM_CM_S0), and off X11, it is a translucent window showing its
///   strip, which takes its own mouse events;
/// - without one, a translucent window would be drawn opaque, so the panel's own window is never shown: an
///   input-only window (`X11InputStrip`) stands at its frame and hands its pointer events to the strip.
/// It follows `platform::CompositorWatch::shared()` as managers come and go, switching a shown strip in place.
/// Main thread only.
class DividerPanel final : public ui::OverlayPanel {
    Q_OBJECT

public:
    enum class Presentation { translucentWindow, inputOnlyWindow };

    /// The presentation this display needs now, as `platform::CompositorWatch::shared()` last saw it.
    static Presentation presentationForDisplay();

    /// When `ordersFront` is false the panel is laid out but never shown.
    explicit DividerPanel(bool ordersFront);
    ~DividerPanel() override;

    /// Sets the panel's frame (window space, whole pixels) and its strip's divider, making the strip the first
    /// time. A frame that is empty in whole pixels, not finite or beyond any screen is not applied: the panel is
    /// hidden and the answer false.
    [[nodiscard]] bool place(const QRectF& frame, const Divider& divider, const QRectF& groupRect);
    /// Shows the panel above other windows without activating anything; nothing when it does not order front or
    /// has no strip yet.
    void orderFront();
    void dismiss() override;
    bool isShown() const;

Q_SIGNALS:
    void moveRequested(const qv::snap::Divider& divider, double position);

private:
    void setPresentation(Presentation presentation);
    void connectInput();

    bool m_ordersFront;
    Axis m_axis = Axis::vertical;
    QPointer<DividerStrip> m_strip;
    std::unique_ptr<windowkit::X11InputStrip> m_input;
};

}  // namespace qv::snap
