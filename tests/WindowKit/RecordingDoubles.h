#pragma once

#include <QList>

#include "WindowKit/ThumbnailProviding.h"
#include "WindowKit/WindowEvent.h"
#include "WindowKit/WindowGroupProviding.h"
#include "WindowKit/WindowObserving.h"
#include "WindowKit/WindowService.h"

namespace qv::windowkit::test {

/// An event source that counts its starts and stops.
class RecordingObserver final : public WindowObserving {
public:
    void start(Handler onEvent) override;
    void stop() override;
    /// Sends through the handler of the latest start, or through an older one kept by the test.
    void send(const WindowEvent& event);

    int starts = 0;
    int stops = 0;
    Handler handler;
};

/// A thumbnail source that counts refreshes.
class RecordingThumbnails final : public ThumbnailProviding {
public:
    QFuture<void> refreshShareableWindows() override;
    bool isAuthorized() const override { return true; }

    int refreshCount = 0;
};

/// A group provider with scripted snapshots that records what it was asked to restore.
class RecordingGroupProvider final : public WindowGroupProviding {
public:
    explicit RecordingGroupProvider(QList<WindowGroupSnapshot> snapshots = {}) : snapshots(std::move(snapshots)) {}

    QList<WindowGroupSnapshot> groupSnapshots() const override { return snapshots; }
    void restoreGroup(int id) override { restored.append(id); }

    QList<WindowGroupSnapshot> snapshots;
    QList<int> restored;
};

/// Forwards to another service and records the closed-window checks it receives.
class RecordingWindowService final : public WindowService {
public:
    struct ClosedCheck {
        QList<WindowHandle> among;
        QSet<WindowHandle> expectedOnScreen;
    };

    explicit RecordingWindowService(WindowService& inner) : m_inner(inner) {}

    QList<ClosedCheck> closedChecks;

    QList<WindowInfo> windows() override { return m_inner.windows(); }
    QSet<qint32> incompletelyListedPIDs() const override { return m_inner.incompletelyListedPIDs(); }
    QSet<WindowHandle> closedWindows(const QList<WindowHandle>& among, const QSet<WindowHandle>& expected) override
    {
        closedChecks.append({among, expected});
        return m_inner.closedWindows(among, expected);
    }
    std::optional<WindowInfo> windowAt(const QPointF& p) override { return m_inner.windowAt(p); }
    std::optional<FrameHit> windowFrameAt(const QPointF& p) override { return m_inner.windowFrameAt(p); }
    std::optional<WindowInfo> focusedWindow() override { return m_inner.focusedWindow(); }
    std::optional<QRectF> frame(const WindowHandle& w) override { return m_inner.frame(w); }
    [[nodiscard]] std::optional<QRectF> setFrame(const QRectF& f, const WindowHandle& w) override
    {
        return m_inner.setFrame(f, w);
    }
    void raise(const WindowHandle& w) override { m_inner.raise(w); }
    void minimize(const WindowHandle& w) override { m_inner.minimize(w); }
    void deminimize(const WindowHandle& w) override { m_inner.deminimize(w); }
    void close(const WindowHandle& w) override { m_inner.close(w); }
    void maximize(const WindowHandle& w) override { m_inner.maximize(w); }
    void fill(const WindowHandle& w) override { m_inner.fill(w); }
    std::optional<QRectF> usableFrame(const WindowHandle& w) override { return m_inner.usableFrame(w); }
    bool isFullScreen(const WindowHandle& w) override { return m_inner.isFullScreen(w); }
    void setFullScreen(bool on, const WindowHandle& w) override { m_inner.setFullScreen(on, w); }
    void terminate(qint32 pid, bool force) override { m_inner.terminate(pid, force); }
    std::optional<QRectF> zoomButtonFrame(const WindowHandle& w) override { return m_inner.zoomButtonFrame(w); }
    bool isTrusted() const override { return m_inner.isTrusted(); }

private:
    WindowService& m_inner;
};

}  // namespace qv::windowkit::test
