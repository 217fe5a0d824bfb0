#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include <QHash>
#include <QStringList>

#include "ExplorerImageIO/ThumbnailGenerating.h"

namespace qv::explorer {

/// The in-memory generator with scripted behaviour, for tests and qvctl. It answers an empty (fully transparent)
/// square image, or nothing; it can wait a delay that a raised stop token cuts short, and park calls until they
/// are released. All state sits behind one mutex; parked calls are woken outside it.
class FakeThumbnailGenerator final : public ThumbnailGenerating {
public:
    FakeThumbnailGenerator() = default;

    std::chrono::nanoseconds delay() const;
    void setDelay(std::chrono::nanoseconds delay);
    bool returnsNil() const;
    void setReturnsNil(bool returnsNil);
    int imageSide() const;
    /// Below 1 stores 1; every write drops the image made so far, so the next answer has the new side.
    void setImageSide(int side);
    /// While set, every call parks until released.
    bool holdsCalls() const;
    void setHoldsCalls(bool holds);
    /// Stops holding and resumes every parked call, in the order they parked.
    void releaseHeld();
    /// Resumes the call parked longest and keeps holding; false when none is parked.
    bool releaseOldest();
    int heldCount() const;
    /// Waits until at least `count` calls are parked, at most `timeout`; whether they are.
    bool waitForHeld(int count, std::chrono::milliseconds timeout) const;

    int callCount(const QString& path) const;
    QStringList callOrder() const;

    QImage thumbnail(const QString& path, double size, std::stop_token stop) override;

private:
    struct Parked {
        bool released = false;
    };

    mutable std::mutex m_mutex;
    mutable std::condition_variable_any m_changed;
    QHash<QString, int> m_counts;
    QStringList m_order;
    std::chrono::nanoseconds m_delay{0};
    bool m_returnsNil = false;
    int m_imageSide = 1;
    QImage m_image;
    bool m_holds = false;
    std::deque<std::shared_ptr<Parked>> m_held;
};

}  // namespace qv::explorer
