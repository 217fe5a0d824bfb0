#include "WindowKitX11/X11WindowCapturer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>

#include <QSysInfo>

#include "PlatformX11/XcbThreadConnection.h"
#include "WindowKitThumbnails/CapturePixelSize.h"

#include <xcb/composite.h>
#include <xcb/shm.h>

namespace qv::windowkit {

using platform::XcbThreadConnection;
using Deadline = XcbThreadConnection::Deadline;

struct X11WindowCapturer::Segment {
    xcb_connection_t* connection = nullptr;
    xcb_shm_seg_t id = 0;
    void* memory = MAP_FAILED;
    qint64 size = 0;

    ~Segment()
    {
        if (connection && id != 0)
            xcb_shm_detach(connection, id);
        if (memory != MAP_FAILED)
            ::munmap(memory, std::size_t(size));
    }
};

namespace {

/// The image, already in 32-bit pixels, scaled once to `target` (or copied out of memory that is reused), opaque
/// when its depth has no alpha.
QImage scaledOnce(const uchar* data, int width, int height, qint64 stride, bool opaque, const QSize& target)
{
    const QImage source(data, width, height, qsizetype(stride),
                        opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    QImage result = target == source.size() ? source.copy()
                                            : source.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (opaque) {
        // The server leaves the unused byte of a depth-24 pixel undefined.
        for (int y = 0; y < result.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(result.scanLine(y));
            for (int x = 0; x < result.width(); ++x)
                line[x] |= 0xff000000u;
        }
        result.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return result;
}

}  // namespace

X11WindowCapturer::X11WindowCapturer(QByteArray displayName, bool useSharedMemory)
    : m_displayName(std::move(displayName)), m_allowSharedMemory(useSharedMemory)
{
}

X11WindowCapturer::~X11WindowCapturer()
{
    m_segment.reset();
    m_connection.reset();
}

bool X11WindowCapturer::connect()
{
    if (m_connection && !m_connection->hasError())
        return true;
    m_segment.reset();
    m_connection.reset();
    auto opened = XcbThreadConnection::open(m_displayName);
    if (!opened)
        return false;
    auto connection = std::move(*opened);
    xcb_connection_t* c = connection->raw();
    const Deadline deadline = Deadline::fromNow(platform::XcbConnection::workerReplyTimeout);
    if (!connection->extension(&xcb_composite_id, deadline))
        return false;
    // Naming a window's pixmap came with Composite 0.2.
    const auto version =
        connection->reply<xcb_composite_query_version_reply_t>(xcb_composite_query_version(c, 0, 4), deadline);
    if (!version || (version->major_version == 0 && version->minor_version < 2))
        return false;
    // Every window then has a pixmap of its own that holds all of it, also where others cover it. The redirection
    // lasts as long as this connection.
    xcb_composite_redirect_subwindows(c, connection->root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    m_sharedMemory = false;
    m_connection = std::move(connection);
    if (m_allowSharedMemory)
        askSharedMemory(deadline);
    return true;
}

void X11WindowCapturer::askSharedMemory(Deadline deadline)
{
    // Asked once and taken whenever answered: on a busy server the answers may miss this wait, and the capturer
    // would read the slow plain way for its life.
    xcb_prefetch_extension_data(m_connection->raw(), &xcb_shm_id);
    m_connection->syncLater([this] {
        const xcb_query_extension_reply_t* data = xcb_get_extension_data(m_connection->raw(), &xcb_shm_id);
        if (!data || !data->present)
            return;
        m_connection->whenAnswered<xcb_shm_query_version_reply_t>(
            xcb_shm_query_version(m_connection->raw()), [this](platform::XcbPtr<xcb_shm_query_version_reply_t> shm) {
                // Attaching a memory file needs 1.2.
                m_sharedMemory =
                    shm && (shm->major_version > 1 || (shm->major_version == 1 && shm->minor_version >= 2));
            });
    });
    m_connection->settle(deadline);
}

X11WindowCapturer::Segment* X11WindowCapturer::segment(qint64 bytes)
{
    if (m_segment && m_segment->size >= bytes)
        return m_segment.get();
    m_segment.reset();
    xcb_connection_t* c = m_connection->raw();
    const int fd = ::memfd_create("quorvelle-thumbnail", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    auto segment = std::make_unique<Segment>();
    segment->size = bytes;
    if (::ftruncate(fd, off_t(bytes)) != 0) {
        ::close(fd);
        return nullptr;
    }
    segment->memory = ::mmap(nullptr, std::size_t(bytes), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (segment->memory == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    const xcb_shm_seg_t id = xcb_generate_id(c);
    // xcb sends the descriptor and closes it.
    const auto attached = xcb_shm_attach_fd_checked(c, id, fd, 0);
    if (!m_connection->check(attached, Deadline::fromNow(platform::XcbConnection::workerReplyTimeout)))
        return nullptr;
    segment->connection = c;
    segment->id = id;
    m_segment = std::move(segment);
    return m_segment.get();
}

QImage X11WindowCapturer::capture(quint32 window, const QSizeF& maxSize, qreal ratio, quint32 client)
{
    if (!(ratio > 0) || !std::isfinite(ratio) || !connect())
        return {};
    m_connection->takeAnswers();
    xcb_connection_t* c = m_connection->raw();
    const Deadline deadline = Deadline::fromNow(platform::XcbConnection::workerReplyTimeout);
    const auto geometryCookie = xcb_get_geometry(c, window);
    const auto attributesCookie = xcb_get_window_attributes(c, window);
    std::optional<xcb_get_window_attributes_cookie_t> clientCookie;
    if (client != 0 && client != window)
        clientCookie = xcb_get_window_attributes(c, client);
    const auto geometry = m_connection->reply<xcb_get_geometry_reply_t>(geometryCookie, deadline);
    const auto attributes = m_connection->reply<xcb_get_window_attributes_reply_t>(attributesCookie, deadline);
    // An unmapped window (minimised, on another desktop) has no pixmap.
    if (!geometry || !attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return {};
    if (clientCookie) {
        // A frame left around a client that went (or was hidden) shows no application.
        const auto inside = m_connection->reply<xcb_get_window_attributes_reply_t>(*clientCookie, deadline);
        if (!inside || inside->map_state != XCB_MAP_STATE_VIEWABLE)
            return {};
    }
    const qint64 width = qint64(geometry->width) + 2 * qint64(geometry->border_width);
    const qint64 height = qint64(geometry->height) + 2 * qint64(geometry->border_width);
    if (width < 1 || height < 1 || width > 32767 || height > 32767 || width * height > maxCapturePixels)
        return {};
    const bool opaque = geometry->depth == 24;
    if (!opaque && geometry->depth != 32)
        return {};
    const xcb_setup_t& setup = m_connection->setup();
    const bool hostOrder =
        (setup.image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) == (QSysInfo::ByteOrder == QSysInfo::LittleEndian);
    std::optional<qint64> stride;
    for (auto it = xcb_setup_pixmap_formats_iterator(&setup); it.rem > 0; xcb_format_next(&it)) {
        if (it.data->depth != geometry->depth || it.data->bits_per_pixel != 32)
            continue;
        const qint64 pad = qBound(8, int(it.data->scanline_pad), 128);
        stride = (width * 32 + pad - 1) / pad * pad / 8;
    }
    if (!hostOrder || !stride)
        return {};
    const auto fitted = capturePixelSize(QRectF(0, 0, double(width) / ratio, double(height) / ratio), maxSize, ratio);
    if (!fitted)
        return {};
    const QSize target = fitted->boundedTo(QSize(int(width), int(height)));

    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    // BadMatch when the window stopped being viewable, BadWindow when it is gone.
    if (!m_connection->check(xcb_composite_name_window_pixmap_checked(c, window, pixmap),
                             Deadline::fromNow(platform::XcbConnection::workerReplyTimeout)))
        return {};
    QImage image = m_sharedMemory ? readShared(pixmap, int(width), int(height), *stride, opaque, target)
                                  : readPlain(pixmap, int(width), int(height), *stride, opaque, target);
    xcb_free_pixmap(c, pixmap);
    xcb_flush(c);
    return image;
}

QImage X11WindowCapturer::readShared(quint32 pixmap, int width, int height, qint64 stride, bool opaque,
                                     const QSize& target)
{
    const qint64 bytes = stride * height;
    Segment* shared = segment(bytes);
    if (!shared) {
        // A server that refuses the memory file is read the plain way from now on.
        m_sharedMemory = false;
        return readPlain(pixmap, width, height, stride, opaque, target);
    }
    xcb_connection_t* c = m_connection->raw();
    const auto reply = m_connection->reply<xcb_shm_get_image_reply_t>(
        xcb_shm_get_image(c, pixmap, 0, 0, quint16(width), quint16(height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, shared->id,
                          0),
        Deadline::fromNow(platform::XcbConnection::workerReplyTimeout));
    if (!reply || qint64(reply->size) < bytes)
        return {};
    return scaledOnce(static_cast<const uchar*>(shared->memory), width, height, stride, opaque, target);
}

QImage X11WindowCapturer::readPlain(quint32 pixmap, int width, int height, qint64 stride, bool opaque,
                                    const QSize& target)
{
    xcb_connection_t* c = m_connection->raw();
    const auto reply = m_connection->reply<xcb_get_image_reply_t>(
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, 0, quint16(width), quint16(height), ~0u),
        Deadline::fromNow(platform::XcbConnection::workerReplyTimeout));
    if (!reply || qint64(xcb_get_image_data_length(reply.get())) < stride * height)
        return {};
    return scaledOnce(xcb_get_image_data(reply.get()), width, height, stride, opaque, target);
}

}  // namespace qv::windowkit
