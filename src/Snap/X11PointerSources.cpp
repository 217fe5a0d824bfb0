#include "Snap/X11PointerSources.h"

#include <memory>

#include <QPointer>

#include "PlatformX11/Input/GlobalInputListener.h"
#include "QuorvelleCore/Keys/ModifierCombo.h"
#include "QuorvelleUI/OwnPresses.h"
#include "WindowKitX11/ScreenFrames.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::snap::X11PointerSources {

namespace {
// X's Button1Mask in the key-and-button mask.
constexpr quint16 kButton1Mask = 0x100;
constexpr int kLeftButton = 1;
}  // namespace

std::optional<PointerMonitor::ButtonEvent> buttonEvent(const platform::GlobalPointerEvent& event)
{
    using Kind = platform::GlobalPointerEvent::Kind;
    using Type = PointerMonitor::ButtonEvent::Type;
    const bool command = (event.mask & qv::x11mask::mod4) != 0;
    switch (event.kind) {
    case Kind::press:
        if (event.button == kLeftButton)
            return PointerMonitor::ButtonEvent{Type::leftDown, event.position, command};
        break;
    case Kind::release:
        if (event.button == kLeftButton)
            return PointerMonitor::ButtonEvent{Type::leftUp, event.position, command};
        break;
    case Kind::motion:
        if (event.mask & kButton1Mask)
            return PointerMonitor::ButtonEvent{Type::leftDragged, event.position, command};
        break;
    }
    return std::nullopt;
}

PointerMonitor::Sources make(windowkit::X11WindowService& service, platform::GlobalInputListener& listener,
                             qv::SteadyNow clock, std::chrono::milliseconds pollInterval)
{
    // Shared guards rather than copied QPointers: one guard per object, whatever the copies of the functions.
    const auto servicePointer = std::make_shared<QPointer<windowkit::X11WindowService>>(&service);
    return make(
        [servicePointer] {
            return *servicePointer ? windowkit::ScreenFrames::usable(**servicePointer) : QList<QRectF>();
        },
        listener, std::move(clock), pollInterval);
}

PointerMonitor::Sources make(std::function<QList<QRectF>()> screens, platform::GlobalInputListener& listener,
                             qv::SteadyNow clock, std::chrono::milliseconds pollInterval)
{
    auto lastPosition = std::make_shared<QPointF>();
    const auto listenerPointer = std::make_shared<QPointer<platform::GlobalInputListener>>(&listener);
    PointerMonitor::Sources sources;
    sources.buttons = [listenerPointer,
                       lastPosition](PointerMonitor::ButtonHandler handler) -> std::optional<qv::Subscription> {
        if (!*listenerPointer)
            return std::nullopt;
        ui::OwnPresses::shared();
        auto onOwnWindow = std::make_shared<bool>(false);
        return (*listenerPointer)
            ->observePointer(
                [lastPosition, onOwnWindow, handler = std::move(handler)](const platform::GlobalPointerEvent& event) {
                    *lastPosition = event.position;
                    const auto button = buttonEvent(event);
                    if (!button)
                        return;
                    // A press on one of the process's own panels (a strip zone, a snap assist card, a divider) is the
                    // panel's: as a drag's start it would end the strip's offer or hide snap assist, in whichever order
                    // it arrives. Its motion and release go with it.
                    if (button->type == PointerMonitor::ButtonEvent::Type::leftDown)
                        *onOwnWindow = ui::OwnPresses::shared().isOwn(event.position, event.receivedAt);
                    const bool own = *onOwnWindow;
                    if (button->type == PointerMonitor::ButtonEvent::Type::leftUp)
                        *onOwnWindow = false;
                    if (!own)
                        handler(*button);
                });
    };
    sources.escape = [listenerPointer](std::function<void()> handler) -> std::optional<qv::Subscription> {
        if (!*listenerPointer)
            return std::nullopt;
        return (*listenerPointer)->observeEscape(std::move(handler));
    };
    sources.ticker = PointerMonitor::timerTicker(pollInterval);
    sources.queued = [listenerPointer] {
        if (*listenerPointer)
            (*listenerPointer)->deliverQueued();
    };
    sources.pointer = [lastPosition] { return *lastPosition; };
    sources.screens = std::move(screens);
    sources.primaryHeight = [] { return windowkit::ScreenFrames::primaryHeight(); };
    sources.clock = std::move(clock);
    return sources;
}

}  // namespace qv::snap::X11PointerSources
