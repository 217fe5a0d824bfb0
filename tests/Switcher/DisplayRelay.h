#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QByteArray>

namespace qv::switcher::test {

/// A display of its own in front of the session's: each client connecting to it is relayed to the real server,
/// and a test can cut every relayed connection at once, as the server does to a client it drops.
class DisplayRelay final {
public:
    /// Relays to `display` (":N" or ":N.S") from a free display number of the abstract socket namespace.
    explicit DisplayRelay(const QByteArray& display);
    ~DisplayRelay();
    DisplayRelay(const DisplayRelay&) = delete;
    DisplayRelay& operator=(const DisplayRelay&) = delete;

    bool isListening() const { return m_listenFd >= 0; }
    /// The display name clients give to reach the relay.
    QByteArray name() const { return m_name; }
    /// Connections relayed now.
    int connections() const { return m_connections.load(); }
    /// Connections relayed now whose client spoke after the server's answer to its greeting: its xcb_connect
    /// succeeded, which a connection merely accepted here does not tell.
    int establishedConnections() const { return m_established.load(); }
    /// Closes every relayed connection; returns once they are closed.
    void cutAll();

private:
    void run();

    QByteArray m_upstream;
    QByteArray m_name;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    std::atomic<int> m_connections{0};
    std::atomic<int> m_established{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    quint64 m_cutsAsked = 0;
    quint64 m_cutsDone = 0;
    std::thread m_thread;
};

}  // namespace qv::switcher::test
