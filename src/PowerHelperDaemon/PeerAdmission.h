#pragma once

#include <chrono>

#include <QDBusConnection>

#include "Platform/XpcConnection.h"

namespace qv::powerhelper {

/// Who may use the daemon: root, and users with a local logind session, the users logind's own policy lets
/// block sleep. Asked for each connection before any of its frames is read; logind gets a bounded time, and no
/// answer means refused.
class PeerAdmission final {
public:
    explicit PeerAdmission(QDBusConnection bus = QDBusConnection::systemBus(),
                           std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

    bool admits(const qv::platform::XpcPeer& peer) const;
    /// Whether logind lists a session of `uid` that is not remote.
    bool hasLocalSession(uid_t uid) const;

private:
    QDBusConnection m_bus;
    std::chrono::milliseconds m_timeout;
};

}  // namespace qv::powerhelper
