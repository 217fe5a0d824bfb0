#pragma once

#include <functional>

#include "WindowKit/FakeWindowService.h"
#include "WindowKit/WindowService.h"

namespace qv::snap::fakes {

// Delegates to the fake and lets a test act from inside a window call, while the manager's call is running.
class ReentrantService final : public windowkit::WindowService {
public:
    explicit ReentrantService(windowkit::FakeWindowService& fake) : m_fake(fake) {}
    std::function<void()> duringCall;

    QList<windowkit::WindowInfo> windows() override { return m_fake.windows(); }
    QSet<qint32> incompletelyListedPIDs() const override { return m_fake.incompletelyListedPIDs(); }
    QSet<windowkit::WindowHandle> closedWindows(const QList<windowkit::WindowHandle>& among,
                                                const QSet<windowkit::WindowHandle>& expected) override
    {
        return m_fake.closedWindows(among, expected);
    }
    std::optional<windowkit::WindowInfo> windowAt(const QPointF& p) override { return m_fake.windowAt(p); }
    std::optional<FrameHit> windowFrameAt(const QPointF& p) override { return m_fake.windowFrameAt(p); }
    std::optional<windowkit::WindowInfo> focusedWindow() override { return m_fake.focusedWindow(); }
    std::optional<QRectF> frame(const windowkit::WindowHandle& w) override { return m_fake.frame(w); }
    std::optional<QRectF> setFrame(const QRectF& f, const windowkit::WindowHandle& w) override
    {
        called();
        return m_fake.setFrame(f, w);
    }
    void raise(const windowkit::WindowHandle& w) override
    {
        called();
        m_fake.raise(w);
    }
    void minimize(const windowkit::WindowHandle& w) override
    {
        called();
        m_fake.minimize(w);
    }
    void deminimize(const windowkit::WindowHandle& w) override
    {
        called();
        m_fake.deminimize(w);
    }
    void close(const windowkit::WindowHandle& w) override { m_fake.close(w); }
    void maximize(const windowkit::WindowHandle& w) override { m_fake.maximize(w); }
    void fill(const windowkit::WindowHandle& w) override { m_fake.fill(w); }
    std::optional<QRectF> usableFrame(const windowkit::WindowHandle& w) override { return m_fake.usableFrame(w); }
    bool isFullScreen(const windowkit::WindowHandle& w) override { return m_fake.isFullScreen(w); }
    void setFullScreen(bool on, const windowkit::WindowHandle& w) override { m_fake.setFullScreen(on, w); }
    void terminate(qint32 pid, bool force) override { m_fake.terminate(pid, force); }
    std::optional<QRectF> zoomButtonFrame(const windowkit::WindowHandle& w) override
    {
        return m_fake.zoomButtonFrame(w);
    }
    bool isTrusted() const override { return m_fake.isTrusted(); }

private:
    void called()
    {
        if (duringCall)
            duringCall();
    }
    windowkit::FakeWindowService& m_fake;
};

}  // namespace qv::snap::fakes
