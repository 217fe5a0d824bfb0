#include "WindowKitX11/X11ActivationSource.h"

#include <QTimer>

#include <xcb/xcb.h>

#include "WindowKitX11/WindowDetails.h"
#include "WindowKitX11/WindowDetailsReader.h"
#include "WindowKitX11/X11WindowConnection.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::windowkit {

X11ActivationSource::X11ActivationSource(X11WindowService& service, QObject* parent)
    : QObject(parent), m_service(service)
{
}

std::pair<qint32, std::optional<QString>> X11ActivationSource::activeApplication()
{
    X11WindowConnection& connection = m_service.connection();
    const auto active =
        WindowDetailsReader::cardinals(connection, connection.root(), connection.atom(X11Atom::NetActiveWindow), 1);
    if (!active || active->isEmpty() || active->first() == XCB_WINDOW_NONE)
        return {0, std::nullopt};
    const WindowDetails details =
        WindowDetailsReader::read(connection, {active->first()},
                                  WindowDetailsReader::Ownership | WindowDetailsReader::Naming)
            .first();
    return {details.pid().value_or(0), m_service.identity(details).bundleID};
}

qv::Subscription X11ActivationSource::subscribe(WindowRegistryFeeder::ActivationHandler handler)
{
    struct State {
        WindowRegistryFeeder::ActivationHandler handler;
        qint32 pid = 0;
        bool checkQueued = false;
        QObject context;
    };
    auto state = std::make_shared<State>();
    state->handler = std::move(handler);
    state->pid = activeApplication().first;

    X11WindowConnection& connection = m_service.connection();
    const quint32 root = connection.root();
    const quint32 activeAtom = connection.atom(X11Atom::NetActiveWindow);
    auto events = connection.addEventHandler(
        [this, weak = std::weak_ptr<State>(state), root, activeAtom](const xcb_generic_event_t& event) {
            if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                return;
            const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            const auto state = weak.lock();
            if (!state || property.window != root || property.atom != activeAtom || state->checkQueued)
                return;
            // Once per burst of changes, after it.
            state->checkQueued = true;
            QTimer::singleShot(0, &state->context, [this, weak] {
                const auto state = weak.lock();
                if (!state)
                    return;
                state->checkQueued = false;
                const auto [pid, bundleID] = activeApplication();
                if (pid == state->pid)
                    return;
                state->pid = pid;
                if (pid != 0)
                    state->handler(bundleID);
            });
        });
    return qv::Subscription([state, events = std::make_shared<qv::Subscription>(std::move(events))]() mutable {
        events->cancel();
        state.reset();
    });
}

WindowRegistryFeeder::ActivationSource X11ActivationSource::source()
{
    return [this](WindowRegistryFeeder::ActivationHandler handler) { return subscribe(std::move(handler)); };
}

}  // namespace qv::windowkit

#include "moc_X11ActivationSource.cpp"
