#include "ExplorerImageIO/FakeThumbnailGenerator.h"

#include <algorithm>

namespace qv::explorer {

std::chrono::nanoseconds FakeThumbnailGenerator::delay() const
{
    std::lock_guard lock(m_mutex);
    return m_delay;
}

void FakeThumbnailGenerator::setDelay(std::chrono::nanoseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_delay = delay;
}

bool FakeThumbnailGenerator::returnsNil() const
{
    std::lock_guard lock(m_mutex);
    return m_returnsNil;
}

void FakeThumbnailGenerator::setReturnsNil(bool returnsNil)
{
    std::lock_guard lock(m_mutex);
    m_returnsNil = returnsNil;
}

int FakeThumbnailGenerator::imageSide() const
{
    std::lock_guard lock(m_mutex);
    return m_imageSide;
}

void FakeThumbnailGenerator::setImageSide(int side)
{
    std::lock_guard lock(m_mutex);
    m_imageSide = std::max(1, side);
    m_image = QImage();
}

bool FakeThumbnailGenerator::holdsCalls() const
{
    std::lock_guard lock(m_mutex);
    return m_holds;
}

void FakeThumbnailGenerator::setHoldsCalls(bool holds)
{
    std::lock_guard lock(m_mutex);
    m_holds = holds;
}

void FakeThumbnailGenerator::releaseHeld()
{
    std::deque<std::shared_ptr<Parked>> taken;
    {
        std::lock_guard lock(m_mutex);
        m_holds = false;
        taken.swap(m_held);
        for (const auto& parked : taken)
            parked->released = true;
    }
    m_changed.notify_all();
}

bool FakeThumbnailGenerator::releaseOldest()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_held.empty())
            return false;
        m_held.front()->released = true;
        m_held.pop_front();
    }
    m_changed.notify_all();
    return true;
}

int FakeThumbnailGenerator::heldCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_held.size());
}

bool FakeThumbnailGenerator::waitForHeld(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return int(m_held.size()) >= count; });
}

int FakeThumbnailGenerator::callCount(const QString& path) const
{
    std::lock_guard lock(m_mutex);
    return m_counts.value(path, 0);
}

QStringList FakeThumbnailGenerator::callOrder() const
{
    std::lock_guard lock(m_mutex);
    return m_order;
}

QImage FakeThumbnailGenerator::thumbnail(const QString& path, double, std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    m_counts[path] += 1;
    m_order.append(path);
    const std::chrono::nanoseconds delay = m_delay;
    if (m_holds) {
        auto parked = std::make_shared<Parked>();
        m_held.push_back(parked);
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return parked->released; });
    }
    if (delay > std::chrono::nanoseconds::zero())
        m_changed.wait_for(lock, stop, delay, [] { return false; });
    if (m_returnsNil)
        return QImage();
    if (m_image.isNull()) {
        m_image = QImage(m_imageSide, m_imageSide, QImage::Format_RGBA8888_Premultiplied);
        if (m_image.isNull())
            return QImage();
        m_image.fill(Qt::transparent);
    }
    return m_image;
}

}  // namespace qv::explorer
