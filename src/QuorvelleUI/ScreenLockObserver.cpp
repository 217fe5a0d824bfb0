#include "QuorvelleUI/ScreenLockObserver.h"

#include <QDBusConnection>

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include "PlatformX11/XcbConnection.h"

namespace qv::ui {

namespace {

using platform::XcbConnection;
using Deadline = XcbConnection::Deadline;

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kSignal = QStringLiteral("ActiveChanged");

}  // namespace

ScreenLockObserver::ScreenLockObserver(QObject* parent) : QObject(parent)
{
    watchScreenSaver();
    // Naming the service makes Qt deliver the signal only from the name's current owner, followed as it changes.
    m_busConnected =
        QDBusConnection::sessionBus().connect(kService, kPath, kInterface, kSignal, this, SLOT(activeChanged(bool)));
}

ScreenLockObserver::~ScreenLockObserver()
{
    if (m_busConnected)
        QDBusConnection::sessionBus().disconnect(kService, kPath, kInterface, kSignal, this, SLOT(activeChanged(bool)));
    m_events.cancel();
}

void ScreenLockObserver::activeChanged(bool active)
{
    if (active)
        Q_EMIT locked();
}

void ScreenLockObserver::watchScreenSaver()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    auto opened = XcbConnection::open();
    if (!opened)
        return;
    std::unique_ptr<XcbConnection> connection = std::move(*opened);
    const xcb_query_extension_reply_t* extension = connection->extension(&xcb_screensaver_id, Deadline::fromNow());
    if (!extension || !extension->present)
        return;
    const quint8 notifyType = extension->first_event + XCB_SCREENSAVER_NOTIFY;
    const xcb_void_cookie_t selected =
        xcb_screensaver_select_input_checked(connection->raw(), connection->root(), XCB_SCREENSAVER_EVENT_NOTIFY_MASK);
    if (!connection->check(selected, Deadline::fromNow()))
        return;
    m_connection = std::move(connection);
    m_events = m_connection->addEventHandler([this, notifyType](const xcb_generic_event_t& event) {
        if ((event.response_type & 0x7f) != notifyType)
            return;
        const auto& notify = reinterpret_cast<const xcb_screensaver_notify_event_t&>(event);
        if (notify.state == XCB_SCREENSAVER_STATE_ON)
            Q_EMIT locked();
    });
}

}  // namespace qv::ui

#include "moc_ScreenLockObserver.cpp"
