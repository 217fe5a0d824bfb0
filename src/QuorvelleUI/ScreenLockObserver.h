#pragma once

#include <memory>

#include <QObject>

#include "QuorvelleCore/Foundation/Subscription.h"

namespace qv::platform {
class XcbConnection;
}

namespace qv::ui {

/// Tells its owner, on the main thread, each time the screen locks or the screen saver starts, so that overlays
/// close and private images and texts are dropped at once. Two sources, each reported on its own (one event may
/// thus be reported twice): the X server's screen saver turning on (MIT-SCREEN-SAVER, on a connection of the
/// observer's own) and `ActiveChanged(true)` of org.freedesktop.ScreenSaver on the session bus, taken only from
/// the current owner of that name, since any client of the bus may send the signal. Without a display or a bus
/// the other source still works. Destroying the observer ends both. Main thread only.
class ScreenLockObserver final : public QObject {
    Q_OBJECT
public:
    explicit ScreenLockObserver(QObject* parent = nullptr);
    ~ScreenLockObserver() override;

Q_SIGNALS:
    void locked();

private Q_SLOTS:
    void activeChanged(bool active);

private:
    void watchScreenSaver();

    std::unique_ptr<platform::XcbConnection> m_connection;
    qv::Subscription m_events;
    bool m_busConnected = false;
};

}  // namespace qv::ui
