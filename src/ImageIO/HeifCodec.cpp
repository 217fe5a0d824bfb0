#include "ImageIO/HeifCodec.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include <QColorSpace>

#include <libheif/heif.h>

namespace qv::image {

namespace {

struct ContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageDeleter {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct EncoderDeleter {
    void operator()(heif_encoder* e) const { heif_encoder_release(e); }
};
using Context = std::unique_ptr<heif_context, ContextDeleter>;
using Handle = std::unique_ptr<heif_image_handle, HandleDeleter>;
using Image = std::unique_ptr<heif_image, ImageDeleter>;
using Encoder = std::unique_ptr<heif_encoder, EncoderDeleter>;

// The context reads `bytes` in place, so it must not outlive them.
std::optional<std::pair<Context, Handle>> open(const QByteArray& bytes)
{
    Context ctx(heif_context_alloc());
    if (!ctx)
        return std::nullopt;
    if (heif_context_read_from_memory_without_copy(ctx.get(), bytes.constData(), size_t(bytes.size()), nullptr).code
        != heif_error_Ok)
        return std::nullopt;
    heif_image_handle* raw = nullptr;
    if (heif_context_get_primary_image_handle(ctx.get(), &raw).code != heif_error_Ok || !raw)
        return std::nullopt;
    return std::make_pair(std::move(ctx), Handle(raw));
}

// `limit` is the file's size: an item claiming more than the whole file is damaged, and is not allocated.
QByteArray metadataBlock(heif_image_handle* handle, const char* type, const char* contentType, size_t limit)
{
    const int count = heif_image_handle_get_number_of_metadata_blocks(handle, type);
    if (count < 1)
        return {};
    std::vector<heif_item_id> ids(static_cast<size_t>(count));
    heif_image_handle_get_list_of_metadata_block_IDs(handle, type, ids.data(), count);
    for (heif_item_id id : ids) {
        if (contentType && std::strcmp(heif_image_handle_get_metadata_content_type(handle, id), contentType) != 0)
            continue;
        const size_t size = heif_image_handle_get_metadata_size(handle, id);
        if (size == 0 || size > limit)
            continue;
        QByteArray out(qsizetype(size), Qt::Uninitialized);
        if (heif_image_handle_get_metadata(handle, id, out.data()).code == heif_error_Ok)
            return out;
    }
    return {};
}

// libheif's type checks take an int length and read only the leading boxes; a length past int would wrap.
int checkLength(const QByteArray& bytes)
{
    return int(std::min<qsizetype>(bytes.size(), std::numeric_limits<int>::max()));
}

heif_error appendToByteArray(heif_context*, const void* data, size_t size, void* userdata)
{
    static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

}  // namespace

QByteArray HeifCodec::mimeType(const QByteArray& bytes)
{
    if (bytes.size() < 12)
        return {};
    // libheif names other types too (JPEG, PNG); only its own container counts here.
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    if (heif_check_filetype(data, checkLength(bytes)) == heif_filetype_no)
        return {};
    const char* mime = heif_get_file_mime_type(data, checkLength(bytes));
    return mime ? QByteArray(mime) : QByteArray();
}

Expected<HeifCodec::Header, ImageIOError> HeifCodec::header(const QByteArray& bytes)
{
    auto opened = open(bytes);
    if (!opened)
        return Unexpected(ImageIOError::corrupt());
    heif_image_handle* handle = opened->second.get();
    const int w = heif_image_handle_get_ispe_width(handle);
    const int h = heif_image_handle_get_ispe_height(handle);
    Header header;
    if (w > 0 || h > 0)
        header.declaredSize = QSize(w, h);
    return header;
}

namespace {

// The image of a handle with its transformations applied, 8 bits per channel, its colour profile attached.
Expected<QImage, ImageIOError> decodeHandle(heif_image_handle* handle, const QByteArray& bytes)
{
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    heif_image* raw = nullptr;
    const heif_error err = heif_decode_image(
        handle, &raw, heif_colorspace_RGB, alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr);
    Image image(raw);
    if (err.code != heif_error_Ok || !image)
        return Unexpected(ImageIOError::corrupt());
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!plane || w < 1 || h < 1 || heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8)
        return Unexpected(ImageIOError::corrupt());
    const QImage::Format format = !alpha ? QImage::Format_RGB888
                                  : heif_image_is_premultiplied_alpha(image.get())
                                      ? QImage::Format_RGBA8888_Premultiplied
                                      : QImage::Format_RGBA8888;
    QImage out(w, h, format);
    if (out.isNull())
        return Unexpected(ImageIOError::corrupt());
    const size_t rowBytes = size_t(w) * (alpha ? 4 : 3);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.scanLine(y), plane + qsizetype(y) * stride, rowBytes);

    const size_t iccSize = heif_image_handle_get_raw_color_profile_size(handle);
    if (iccSize > 0 && iccSize <= size_t(bytes.size())) {
        QByteArray icc(qsizetype(iccSize), Qt::Uninitialized);
        if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok) {
            const QColorSpace space = QColorSpace::fromIccProfile(icc);
            if (space.isValid())
                out.setColorSpace(space);
        }
    }
    return out;
}

}  // namespace

Expected<QImage, ImageIOError> HeifCodec::decode(const QByteArray& bytes)
{
    auto opened = open(bytes);
    if (!opened)
        return Unexpected(ImageIOError::corrupt());
    return decodeHandle(opened->second.get(), bytes);
}

std::optional<QImage> HeifCodec::thumbnail(const QByteArray& bytes, qint64 maximumPixelCount)
{
    auto opened = open(bytes);
    if (!opened)
        return std::nullopt;
    heif_image_handle* primary = opened->second.get();
    if (heif_image_handle_get_number_of_thumbnails(primary) < 1)
        return std::nullopt;
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_thumbnail_IDs(primary, &id, 1) != 1)
        return std::nullopt;
    heif_image_handle* raw = nullptr;
    if (heif_image_handle_get_thumbnail(primary, id, &raw).code != heif_error_Ok || !raw)
        return std::nullopt;
    Handle handle(raw);
    // Checked before decoding, as the primary image is: a thumbnail item may state any size.
    const qint64 w = heif_image_handle_get_ispe_width(handle.get());
    const qint64 h = heif_image_handle_get_ispe_height(handle.get());
    if (w < 1 || h < 1 || w * h > maximumPixelCount)
        return std::nullopt;
    auto image = decodeHandle(handle.get(), bytes);
    if (!image)
        return std::nullopt;
    return std::move(*image);
}

HeifCodec::MetadataBlocks HeifCodec::metadataBlocks(const QByteArray& bytes)
{
    MetadataBlocks blocks;
    auto opened = open(bytes);
    if (!opened)
        return blocks;
    heif_image_handle* handle = opened->second.get();
    blocks.xmp = metadataBlock(handle, "mime", "application/rdf+xml", size_t(bytes.size()));
    const QByteArray exif = metadataBlock(handle, "Exif", nullptr, size_t(bytes.size()));
    if (exif.size() > 4) {
        const quint32 offset = (quint32(uchar(exif[0])) << 24) | (quint32(uchar(exif[1])) << 16)
                               | (quint32(uchar(exif[2])) << 8) | quint32(uchar(exif[3]));
        if (offset < quint32(exif.size() - 4))
            blocks.exif = exif.mid(4 + qsizetype(offset));
    }
    return blocks;
}

int HeifCodec::imageCount(const QByteArray& bytes)
{
    auto opened = open(bytes);
    if (!opened)
        return 0;
    return heif_context_get_number_of_top_level_images(opened->first.get());
}

bool HeifCodec::canEncode()
{
    return heif_have_encoder_for_format(heif_compression_HEVC) != 0;
}

Expected<QByteArray, ImageIOError> HeifCodec::encode(const std::uint8_t* premultiplied, qint64 width, qint64 height,
                                                     const QByteArray& xmp, const QByteArray& exif)
{
    if (width < 1 || height < 1 || width > 65535 || height > 65535)
        return Unexpected(ImageIOError::corrupt());
    Context ctx(heif_context_alloc());
    if (!ctx)
        return Unexpected(ImageIOError::corrupt());
    heif_encoder* rawEncoder = nullptr;
    if (heif_context_get_encoder_for_format(ctx.get(), heif_compression_HEVC, &rawEncoder).code != heif_error_Ok
        || !rawEncoder)
        return Unexpected(ImageIOError::unsupportedFormat());
    Encoder encoder(rawEncoder);

    heif_image* rawImage = nullptr;
    if (heif_image_create(int(width), int(height), heif_colorspace_RGB, heif_chroma_interleaved_RGBA, &rawImage).code
        != heif_error_Ok)
        return Unexpected(ImageIOError::corrupt());
    Image image(rawImage);
    if (heif_image_add_plane(image.get(), heif_channel_interleaved, int(width), int(height), 8).code != heif_error_Ok)
        return Unexpected(ImageIOError::corrupt());
    heif_image_set_premultiplied_alpha(image.get(), 1);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    if (!plane)
        return Unexpected(ImageIOError::corrupt());
    for (qint64 y = 0; y < height; ++y)
        std::memcpy(plane + y * stride, premultiplied + y * width * 4, size_t(width) * 4);

    heif_image_handle* rawHandle = nullptr;
    if (heif_context_encode_image(ctx.get(), image.get(), encoder.get(), nullptr, &rawHandle).code != heif_error_Ok
        || !rawHandle)
        return Unexpected(ImageIOError::corrupt());
    Handle handle(rawHandle);
    // libheif takes these sizes as int: a block past that is left out rather than cut.
    if (!exif.isEmpty() && exif.size() <= std::numeric_limits<int>::max())
        heif_context_add_exif_metadata(ctx.get(), handle.get(), exif.constData(), int(exif.size()));
    if (!xmp.isEmpty() && xmp.size() <= std::numeric_limits<int>::max())
        heif_context_add_XMP_metadata(ctx.get(), handle.get(), xmp.constData(), int(xmp.size()));

    QByteArray out;
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = appendToByteArray;
    if (heif_context_write(ctx.get(), &writer, &out).code != heif_error_Ok || out.isEmpty())
        return Unexpected(ImageIOError::corrupt());
    return out;
}

}  // namespace qv::image
