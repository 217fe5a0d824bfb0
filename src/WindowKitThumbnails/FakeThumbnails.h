#pragma once

#include <mutex>
#include <optional>
#include <variant>

#include <QHash>
#include <QImage>
#include <QList>
#include <QSizeF>

#include "WindowKitThumbnails/ThumbnailImageProviding.h"

namespace qv::windowkit {

/// A thumbnail source in memory: hands out the image set for a window number and records every call. Requests
/// and refreshes finish at once. Authorised until told otherwise. Thread-safe. Never built by the agent.
class FakeThumbnails final : public ThumbnailImageProviding {
public:
    struct Capture {
        std::optional<quint32> id;
        friend bool operator==(const Capture&, const Capture&) = default;
    };
    struct Refresh {
        friend bool operator==(const Refresh&, const Refresh&) = default;
    };
    using Event = std::variant<Capture, Refresh>;

    QFuture<QImage> thumbnail(const WindowHandle& window, const QSizeF& maxSize) override;
    QFuture<void> refreshShareableWindows() override;
    bool isAuthorized() const override;

    /// A null image removes the window's image.
    void set(const QImage& image, quint32 id);
    void setAuthorized(bool authorized);

    QHash<quint32, QImage> images() const;
    void setImages(const QHash<quint32, QImage>& images);
    int captureCount() const;
    QList<QSizeF> requestedSizes() const;
    int refreshCount() const;
    /// Every call in order.
    QList<Event> events() const;

private:
    mutable std::mutex m_mutex;
    QHash<quint32, QImage> m_images;
    int m_captureCount = 0;
    QList<QSizeF> m_requestedSizes;
    int m_refreshCount = 0;
    QList<Event> m_events;
    bool m_authorized = true;
};

}  // namespace qv::windowkit
