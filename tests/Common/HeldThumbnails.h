#pragma once

// Window captures that finish when the test says so, for the suites whose panels show thumbnails.

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include <QCoreApplication>
#include <QFuture>
#include <QImage>
#include <QPromise>

#include <gtest/gtest.h>

#include "WindowKit/WindowHandle.h"
#include "WindowKitThumbnails/ThumbnailImageProviding.h"

namespace qv::test {

inline QImage filled(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

inline void drainEvents()
{
    // Continuations of finished futures reach their coroutines through the event loop.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

/// Captures that finish only when the test says so, recorded in the order they were asked for.
class HeldThumbnails final : public windowkit::ThumbnailImageProviding {
public:
    QFuture<QImage> thumbnail(const windowkit::WindowHandle& window, const QSizeF& maxSize) override
    {
        if (m_listing && (!window.id || !m_table.contains(*window.id)))
            return QtFuture::makeReadyFuture(QImage());
        auto promise = std::make_shared<QPromise<QImage>>();
        promise->start();
        m_requests.append({window, maxSize, promise});
        return promise->future();
    }
    QFuture<void> refreshShareableWindows() override
    {
        if (m_listing)
            m_table = m_listing();
        return QtFuture::makeReadyFuture();
    }
    bool isAuthorized() const override { return true; }

    /// From now on captures as the X11 provider does: a window missing from its table (what `listing` gave now or
    /// at the last refresh) comes back at once as none, since the table follows the window list a little behind.
    void keepTable(std::function<QList<quint32>()> listing)
    {
        m_listing = std::move(listing);
        m_table = m_listing();
    }

    qsizetype requestCount() const { return m_requests.size(); }
    QList<std::optional<quint32>> requestedIDs() const
    {
        QList<std::optional<quint32>> ids;
        for (const auto& r : m_requests)
            ids.append(r.window.id);
        return ids;
    }
    qsizetype inFlight() const
    {
        return std::count_if(m_requests.begin(), m_requests.end(), [](const auto& r) { return !r.done; });
    }
    /// Finishes the oldest open request for that window (a null image: the capture failed); there must be one.
    void finish(quint32 id, const QImage& image)
    {
        for (auto& r : m_requests) {
            if (!r.done && r.window.id == id) {
                r.promise->addResult(image);
                r.promise->finish();
                r.done = true;
                return;
            }
        }
        ADD_FAILURE() << "no open request for window " << id;
    }
    /// Finishes every open request for that window, however many there are.
    void finishEach(const windowkit::WindowHandle& window, const QImage& image)
    {
        for (auto& r : m_requests) {
            if (!r.done && r.window == window) {
                r.promise->addResult(image);
                r.promise->finish();
                r.done = true;
            }
        }
    }
    QSizeF lastSize() const { return m_requests.isEmpty() ? QSizeF() : m_requests.last().size; }

private:
    struct Request {
        windowkit::WindowHandle window;
        QSizeF size;
        std::shared_ptr<QPromise<QImage>> promise;
        bool done = false;
    };
    QList<Request> m_requests;
    std::function<QList<quint32>()> m_listing;
    QList<quint32> m_table;
};

}  // namespace qv::test
