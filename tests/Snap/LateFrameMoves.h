#pragma once

#include <chrono>
#include <optional>
#include <unordered_map>
#include <utility>

#include "QuorvelleCore/Foundation/Subscription.h"
#include "Snap/FrameMoving.h"
#include "WindowKit/ManualDelayScheduler.h"
#include "WindowKit/WindowService.h"

namespace qv::snap::fakes {

/// A window manager that carries a move out only when the test confirms it. Each move returns at once and waits;
/// a later move of the same window supersedes it; when `deadline` passes on the manual clock unconfirmed, it ends
/// with the frame the window has then, as the X11 service does.
class LateFrameMoves final : public FrameMoving {
public:
    LateFrameMoves(windowkit::WindowService& windows, windowkit::ManualDelayScheduler& clock,
                   std::chrono::milliseconds deadline = std::chrono::milliseconds(250))
        : m_windows(windows), m_clock(clock), m_deadline(deadline)
    {
    }

    void move(const QRectF& frame, const windowkit::WindowHandle& window, Taken taken) override
    {
        Pending& p = m_pending[window];
        p.frame = frame;
        p.taken = std::move(taken);
        p.deadline = m_clock.schedule(m_deadline, [this, window] {
            if (auto p = take(window))
                p->taken(m_windows.frame(window));
        });
        ++requests;
    }

    qsizetype pendingCount() const { return qsizetype(m_pending.size()); }
    bool isPending(const windowkit::WindowHandle& window) const { return m_pending.contains(window); }
    /// The window manager carries the move out and reports it; a window gone by then takes nothing.
    bool confirm(const windowkit::WindowHandle& window)
    {
        auto p = take(window);
        if (!p)
            return false;
        const auto applied = m_windows.setFrame(p->frame, window);
        if (p->taken)
            p->taken(applied);
        return true;
    }

    int requests = 0;

private:
    struct Pending {
        QRectF frame;
        Taken taken;
        qv::Subscription deadline;
    };

    std::optional<Pending> take(const windowkit::WindowHandle& window)
    {
        const auto it = m_pending.find(window);
        if (it == m_pending.end())
            return std::nullopt;
        Pending p = std::move(it->second);
        m_pending.erase(it);
        p.deadline.cancel();
        return p;
    }

    windowkit::WindowService& m_windows;
    windowkit::ManualDelayScheduler& m_clock;
    std::chrono::milliseconds m_deadline;
    struct Hash {
        size_t operator()(const windowkit::WindowHandle& h) const { return windowkit::qHash(h); }
    };
    std::unordered_map<windowkit::WindowHandle, Pending, Hash> m_pending;
};

}  // namespace qv::snap::fakes
