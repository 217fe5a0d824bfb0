#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QByteArray>
#include <QList>

#include "QuorvelleCore/Foundation/Expected.h"

namespace qv {

/// Signals read off the session bus on a connection of this process's own, for the suite's notifications. Every
/// message announces its length in its first 16 bytes: one whose body or header is past the limits below is skipped
/// as it streams in, its bytes read and dropped a chunk at a time, never kept and never decoded, so a sender of
/// 50 MB bodies costs the receiver neither the memory nor the conversion that QtDBus would spend on it before any
/// check of ours could run, and the next message is read at once. Handlers run on the reader's own thread.
class BusSignalReader final {
public:
    /// The largest body read: a notification's two strings, the larger one at most 64 KiB.
    static constexpr qint64 bodyLimit = 68 * 1024;
    /// The largest header read (fixed part and fields: path, interface, member, sender, signature).
    static constexpr qint64 headerLimit = 4 * 1024;

    /// The body's strings of a matching signal, on the reader's thread.
    using Handler = std::function<void(const QList<QByteArray>& strings)>;

    /// The process's reader on its session bus (`DBUS_SESSION_BUS_ADDRESS`), connected at first use; nothing when
    /// that bus cannot be reached this way.
    static std::shared_ptr<BusSignalReader> session();
    /// Connects to a bus address ("unix:path=…" or "unix:abstract=…", alternatives separated by ";").
    [[nodiscard]] static qv::Expected<std::shared_ptr<BusSignalReader>, QString> connect(const QByteArray& address);

    ~BusSignalReader();
    BusSignalReader(const BusSignalReader&) = delete;
    BusSignalReader& operator=(const BusSignalReader&) = delete;

    /// Asks the bus for the signals of that path, interface and member whose first argument is `arg0`; the handler
    /// gets each one whose body is strings only. An identifier for `unsubscribe`; 0 when the rule could not be sent.
    quint64 subscribe(const QByteArray& path, const QByteArray& interface, const QByteArray& member,
                      const QByteArray& arg0, Handler handler);
    void unsubscribe(quint64 id);
    /// One round trip to the bus: every subscription made before is in force once this returns true.
    bool sync(std::chrono::milliseconds bound);
    bool isConnected() const;
    /// Messages skipped unread for their announced size so far.
    qint64 skippedBySize() const;

    struct State;

private:
    explicit BusSignalReader(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};

}  // namespace qv
