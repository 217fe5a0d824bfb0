#pragma once

#include <functional>
#include <memory>
#include <span>

#include <sys/types.h>

#include "Platform/XpcFrame.h"

namespace qv::platform {

/// The process at the other end of a socket, as the kernel saw it at connect (`SO_PEERCRED`).
struct XpcPeer {
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

/// Decides about a peer before any frame of it is read.
using XpcPeerPredicate = std::function<bool(const XpcPeer&)>;

class XpcConnection;

/// Sends the one reply of a request. It may outlive the connection: a reply to an ended connection goes nowhere.
class XpcReplier final {
public:
    XpcReplier() = default;
    /// False when the connection has ended or the reply does not fit its caps (which ends it).
    bool reply(const QCborMap& args, std::span<const int> fds = {}) const;

private:
    friend class XpcConnection;
    struct Target;
    std::shared_ptr<Target> m_target;
};

/// What a connection hands incoming requests and one-way messages to, on its reader thread. A handler answers
/// false when the message breaks its operation's schema (an unknown operation included): the connection then
/// closes as on bad input.
struct XpcExportedObject {
    std::function<bool(XpcEnvelope&& request, XpcReplier reply)> request;
    std::function<bool(XpcEnvelope&& message)> message;
};

/// One end of the suite's framed Unix-socket channel. Set the handlers, then `resume()` starts the reader thread.
/// Sends are thread-safe and never wait for the peer: output is queued up to the output bound, and a peer that lets
/// it fill is closed. When the connection ends (end of file, an error, bad input, a full queue, `invalidate()`),
/// every pending call fails through its error handler and then the invalidation handler runs, once, on the reader
/// thread (or in `invalidate()` when the connection never ran).
class XpcConnection final {
public:
    using ReplyHandler = std::function<bool(XpcEnvelope&& reply)>;
    using ErrorHandler = std::function<void(const QString& reason)>;

    /// Connects to a listener's path and checks the peer before anything is sent.
    [[nodiscard]] static qv::Expected<XpcConnection, QString> connectTo(const QString& path, const XpcLimits& limits,
                                                                        const XpcPeerPredicate& acceptPeer);
    /// Takes a connected stream socket (one end of a `socketpair`, or an accepted one).
    [[nodiscard]] static qv::Expected<XpcConnection, QString> adopt(int fd, const XpcLimits& limits);

    XpcConnection(XpcConnection&&) noexcept;
    XpcConnection& operator=(XpcConnection&&) noexcept;
    /// Invalidates, and waits for the reader thread unless it is the calling thread.
    ~XpcConnection();

    void setExportedObject(XpcExportedObject object);
    void setInvalidationHandler(std::function<void()> handler);
    /// Runs on the reader thread when bytes of a new frame have come in (true) and when no frame is under way any
    /// more (false), so that the owner can bound how long a peer leaves a frame unfinished. A frame begun in the read
    /// that finished the one before reports true again; more bytes of the same frame report nothing.
    void setFrameProgressHandler(std::function<void(bool begun)> handler);
    void resume();

    XpcPeer peer() const;
    bool isValid() const;

    /// A one-way message. False when the connection has ended or the frame breaks a cap: a frame too large or with
    /// too many descriptors is refused without ending the connection; a full output queue ends it.
    [[nodiscard]] bool send(const QString& op, const QCborMap& args, std::span<const int> fds = {});
    /// A request. Exactly one of the handlers runs, on the reader thread: the reply handler with the answer (a false
    /// answer from it closes the connection as bad input), or the error handler.
    void call(const QString& op, const QCborMap& args, ReplyHandler onReply, ErrorHandler onError,
              std::span<const int> fds = {});
    void invalidate();

    struct State;

private:
    explicit XpcConnection(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};

}  // namespace qv::platform
