#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "QuorvelleCore/Bus/QuitReply.h"

namespace qv::paintapp {

class PaintWindowController;

/// A quit request from another program (the application interface's `Quit()`) or from a termination signal.
/// Normally it takes the program's usual termination and is answered at once. While the window shows the
/// progress panel of a long operation the window decides instead, and the caller waits for that decision: an
/// empty answer when the program quits, the refusal error when it keeps running. Main thread only.
class QuitAppleEvent final {
public:
    struct Handler {
        /// Whether the window must decide.
        std::function<bool()> isShowingProgress;
        /// Asks the window; the callback may run at once or later, once.
        std::function<void(std::function<void(bool)> onDecision)> askToQuit;
        /// The program's usual termination.
        std::function<void()> dispatchNormally;
    };

    /// One request the window decides: the first decision counts, and answers the reply when one is kept.
    class PendingReply final {
    public:
        PendingReply() = default;
        PendingReply(const PendingReply&) = delete;
        PendingReply& operator=(const PendingReply&) = delete;
        /// A request whose window went away undecided is answered as refused, so the caller never hangs.
        ~PendingReply();
        void decide(bool allowed);
        std::optional<bool> decision() const { return m_decision; }
        /// Keeps `reply` open until the decision.
        void suspend(QuitReply reply) { m_suspended = std::move(reply); }
        bool isSuspended() const { return m_suspended.has_value(); }

    private:
        std::optional<bool> m_decision;
        std::optional<QuitReply> m_suspended;
    };

    /// Installed at launch; none answers every request as not handled.
    static void setHandler(std::optional<Handler> handler);
    static bool hasHandler();
    /// The running program's handler: `controller` yields the current window controller (or none), `terminate`
    /// is the delegate's termination decision.
    static Handler production(std::function<PaintWindowController*()> controller, std::function<void()> terminate);
    /// Handles one request; `reply` is the caller's answer (empty for a signal).
    static void handle(QuitReply reply);

private:
    QuitAppleEvent() = delete;
};

}  // namespace qv::paintapp
