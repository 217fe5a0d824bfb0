#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QHash>
#include <QObject>

#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::windowkit {

class X11WindowService;

/// Ends other applications on request, safely. A pid is acted on only when the X server names it as the process
/// of one of its clients (a _NET_WM_PID alone is a claim anybody can make), it is not 1 or lower, not this
/// process, and its owner is this user. The process is held through a pidfd taken while deciding, so a signal can
/// never reach a later process given the same pid.
///
/// The forced form sends SIGKILL. The polite form asks every window of the application to close
/// (_NET_CLOSE_WINDOW, only for windows that take WM_DELETE_WINDOW, so the application can still ask about unsaved
/// work); once none of its windows is left it sends SIGTERM to a process that outlives them. A window still open
/// when the grace period ends (a question the user has not answered, a refusal, a window that cannot be closed
/// politely) means no signal is sent at all.
class ProcessTerminator final : public QObject {
    Q_OBJECT

public:
    struct Timing {
        std::chrono::milliseconds closeGrace{10000};
    };

    enum class Refusal {
        notAProcess,  ///< pid 1 or lower
        ownProcess,
        notAClient,  ///< no client of the X server has this pid
        otherUser,
        gone,
    };
    Q_ENUM(Refusal)

    ProcessTerminator(X11WindowService& service, Timing timing, QObject* parent = nullptr);
    ~ProcessTerminator() override;

    /// Decides and acts now; a polite request then goes on from the main loop.
    qv::Expected<void, Refusal> terminate(qint32 pid, bool force);
    /// Whether a polite request for `pid` still waits for windows to close.
    bool isClosing(qint32 pid) const;

    /// The real uid of a process, from /proc; absent when it cannot be read.
    static std::optional<quint32> ownerOf(qint32 pid);

Q_SIGNALS:
    /// A polite request ended: `signalled` when SIGTERM was sent to a process that outlived its windows.
    void politeRequestEnded(qint32 pid, bool signalled);

private:
    class PoliteRequest;
    /// The pids the server gives for its clients' windows, each with those windows.
    QHash<qint32, QList<quint32>> clientWindowsByPid();
    void endPoliteRequest(qint32 pid, bool signalled);

    X11WindowService& m_service;
    Timing m_timing;
    QHash<qint32, PoliteRequest*> m_polite;
};

}  // namespace qv::windowkit
