#include "DockPreview/ListenOnlyTap.h"

#include "DockPreview/ModuleClock.h"
#include "PlatformX11/Input/GlobalInputListener.h"

namespace qv::dockpreview {

using platform::GlobalPointerEvent;

std::unique_ptr<ListenOnlyTap> ListenOnlyTap::create(quint64 mask, Handler handler)
{
    return create(mask, std::move(handler), platform::GlobalInputListener::shared());
}

std::unique_ptr<ListenOnlyTap> ListenOnlyTap::create(quint64 mask, Handler handler,
                                                     platform::GlobalInputListener& listener,
                                                     ClickCounter::Settings clicks)
{
    if (!listener.isAvailable() || !handler)
        return nullptr;
    std::unique_ptr<ListenOnlyTap> tap(new ListenOnlyTap());
    auto shared = std::make_shared<Handler>(std::move(handler));
    if (mask & (EventMask::leftMouseDown | EventMask::mouseMoved)) {
        auto counter = std::make_shared<ClickCounter>(std::move(clicks));
        tap->m_pointer = listener.observePointer([shared, counter, mask](const GlobalPointerEvent& event) {
            InputEvent e;
            e.timestamp = ModuleClock::seconds(event.receivedAt);
            e.position = event.position;
            if (event.kind == GlobalPointerEvent::Kind::press && event.button == 1
                && (mask & EventMask::leftMouseDown)) {
                e.type = InputEvent::Type::leftMouseDown;
                e.clickCount = counter->press(e.timestamp, e.position);
            } else if (event.kind == GlobalPointerEvent::Kind::motion && (mask & EventMask::mouseMoved)) {
                e.type = InputEvent::Type::mouseMoved;
            } else {
                return;
            }
            (*shared)(e);
        });
        if (!tap->m_pointer)
            return nullptr;
    }
    if (mask & EventMask::keyDown) {
        tap->m_escape = listener.observeEscape([shared] {
            InputEvent e;
            e.type = InputEvent::Type::keyDown;
            e.timestamp = ModuleClock::now();
            e.keyCode = kEscapeKeyCode;
            (*shared)(e);
        });
        if (!tap->m_escape)
            return nullptr;
    }
    return tap;
}

ListenOnlyTap::~ListenOnlyTap()
{
    invalidate();
}

void ListenOnlyTap::invalidate()
{
    m_pointer.reset();
    m_escape.reset();
}

}  // namespace qv::dockpreview
