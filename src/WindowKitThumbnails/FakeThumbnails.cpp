#include "WindowKitThumbnails/FakeThumbnails.h"

#include "WindowKit/WindowHandle.h"

namespace qv::windowkit {

QFuture<QImage> FakeThumbnails::thumbnail(const WindowHandle& window, const QSizeF& maxSize)
{
    const std::lock_guard lock(m_mutex);
    ++m_captureCount;
    m_requestedSizes.append(maxSize);
    m_events.append(Capture{window.id});
    return QtFuture::makeReadyFuture(window.id ? m_images.value(*window.id) : QImage());
}

QFuture<void> FakeThumbnails::refreshShareableWindows()
{
    const std::lock_guard lock(m_mutex);
    ++m_refreshCount;
    m_events.append(Refresh{});
    return QtFuture::makeReadyFuture();
}

bool FakeThumbnails::isAuthorized() const
{
    const std::lock_guard lock(m_mutex);
    return m_authorized;
}

void FakeThumbnails::set(const QImage& image, quint32 id)
{
    const std::lock_guard lock(m_mutex);
    if (image.isNull())
        m_images.remove(id);
    else
        m_images.insert(id, image);
}

void FakeThumbnails::setAuthorized(bool authorized)
{
    const std::lock_guard lock(m_mutex);
    m_authorized = authorized;
}

QHash<quint32, QImage> FakeThumbnails::images() const
{
    const std::lock_guard lock(m_mutex);
    return m_images;
}

void FakeThumbnails::setImages(const QHash<quint32, QImage>& images)
{
    const std::lock_guard lock(m_mutex);
    m_images = images;
}

int FakeThumbnails::captureCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_captureCount;
}

QList<QSizeF> FakeThumbnails::requestedSizes() const
{
    const std::lock_guard lock(m_mutex);
    return m_requestedSizes;
}

int FakeThumbnails::refreshCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_refreshCount;
}

QList<FakeThumbnails::Event> FakeThumbnails::events() const
{
    const std::lock_guard lock(m_mutex);
    return m_events;
}

}  // namespace qv::windowkit
