#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "Platform/XpcConnection.h"

namespace qv::platform {

/// Accepts connections of the channel on its own thread. Each peer is checked with `SO_PEERCRED` before any of its
/// frames is read; an admitted one is handed over as an `XpcConnection` that is not yet resumed.
class XpcListener final {
public:
    enum class Mode {
        /// The folder is the process's own with mode 0700, the socket 0600.
        privateFolder,
        /// For a system daemon: the folder is the process user's and writable by no one else (0755), the socket
        /// 0666; admission rests on the peer predicate, which is mandatory.
        publicFolder,
    };

    struct Options {
        Mode mode = Mode::privateFolder;
        XpcLimits limits;
        XpcPeerPredicate acceptPeer;
        /// The clock of the refusal lines' throttle (one line per uid every few seconds); tests set their own.
        std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
    };

    using ConnectionHandler = std::function<void(XpcConnection&& connection)>;

    /// Binds `path`, making its folder when missing. A socket file left at the path is replaced only after a
    /// connect to it has failed; a live listener there makes this fail.
    [[nodiscard]] static qv::Expected<std::unique_ptr<XpcListener>, QString> listen(const QString& path,
                                                                                    Options options);
    /// Serves an inherited listening socket (socket activation); it is never unlinked here.
    [[nodiscard]] static qv::Expected<std::unique_ptr<XpcListener>, QString> adopt(int listeningFd, Options options);
    /// The first descriptor systemd passed to this process (`LISTEN_PID`, `LISTEN_FDS`); nothing when none was. The
    /// variables are removed so that children do not take it for theirs.
    static std::optional<int> socketActivationFd();

    ~XpcListener();
    XpcListener(const XpcListener&) = delete;
    XpcListener& operator=(const XpcListener&) = delete;

    /// Runs on the accepting thread.
    void setConnectionHandler(ConnectionHandler handler);
    void resume();

    struct State;

private:
    explicit XpcListener(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};

}  // namespace qv::platform
