#include "ImageIO/HeifCodec.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include <QColorSpace>
#include <QLoggingCategory>

#include <libheif/heif.h>

#include "ImageIO/HeifLibrary.h"
#include "Platform/LazyLibrary.h"

namespace qv::image {

namespace {
Q_LOGGING_CATEGORY(lcImageIO, "app.quorvelle.imageio")
}  // namespace

// Every libheif function the codec calls, named once: each becomes a member without its "heif_" prefix, typed from
// the library's own declaration, and is resolved by its full name.
#define QV_HEIF_FUNCTIONS(X)                                                                                           \
    X(check_filetype)                                                                                                  \
    X(get_file_mime_type)                                                                                              \
    X(have_encoder_for_format)                                                                                         \
    X(context_alloc)                                                                                                   \
    X(context_free)                                                                                                    \
    X(context_read_from_memory_without_copy)                                                                           \
    X(context_get_primary_image_handle)                                                                                \
    X(context_get_number_of_top_level_images)                                                                          \
    X(context_get_encoder_for_format)                                                                                  \
    X(context_encode_image)                                                                                            \
    X(context_add_exif_metadata)                                                                                       \
    X(context_add_XMP_metadata)                                                                                        \
    X(context_write)                                                                                                   \
    X(encoder_release)                                                                                                 \
    X(image_handle_release)                                                                                            \
    X(image_handle_get_ispe_width)                                                                                     \
    X(image_handle_get_ispe_height)                                                                                    \
    X(image_handle_has_alpha_channel)                                                                                  \
    X(image_handle_get_number_of_metadata_blocks)                                                                      \
    X(image_handle_get_list_of_metadata_block_IDs)                                                                     \
    X(image_handle_get_metadata_content_type)                                                                          \
    X(image_handle_get_metadata_size)                                                                                  \
    X(image_handle_get_metadata)                                                                                       \
    X(image_handle_get_raw_color_profile_size)                                                                         \
    X(image_handle_get_raw_color_profile)                                                                              \
    X(image_handle_get_number_of_thumbnails)                                                                           \
    X(image_handle_get_list_of_thumbnail_IDs)                                                                          \
    X(image_handle_get_thumbnail)                                                                                      \
    X(decode_image)                                                                                                    \
    X(image_create)                                                                                                    \
    X(image_release)                                                                                                   \
    X(image_add_plane)                                                                                                 \
    X(image_get_width)                                                                                                 \
    X(image_get_height)                                                                                                \
    X(image_get_plane)                                                                                                 \
    X(image_get_plane_readonly)                                                                                        \
    X(image_get_bits_per_pixel_range)                                                                                  \
    X(image_is_premultiplied_alpha)                                                                                    \
    X(image_set_premultiplied_alpha)

namespace heif {

struct Functions {
#define QV_HEIF_MEMBER(name) decltype(&::heif_##name) name = nullptr;
    QV_HEIF_FUNCTIONS(QV_HEIF_MEMBER)
#undef QV_HEIF_MEMBER
};

void FunctionsDeleter::operator()(const Functions* functions) const
{
    delete functions;
}

OwnedFunctions load(const char* soname)
{
#define QV_HEIF_FUNCTION(name) std::pair{"heif_" #name, &Functions::name},
    auto functions = LazyLibrary::functions(
        soname, lcImageIO(), "HEIF images cannot be read or written:", std::tuple{QV_HEIF_FUNCTIONS(QV_HEIF_FUNCTION)});
#undef QV_HEIF_FUNCTION
    return functions ? OwnedFunctions(new Functions(*functions)) : nullptr;
}

const Functions* systemFunctions()
{
    static const OwnedFunctions functions = load(systemSoname);
    return functions.get();
}

}  // namespace heif

#undef QV_HEIF_FUNCTIONS

namespace {

using heif::Functions;

struct ContextDeleter {
    const Functions* heif;
    void operator()(heif_context* c) const { heif->context_free(c); }
};
struct HandleDeleter {
    const Functions* heif;
    void operator()(heif_image_handle* h) const { heif->image_handle_release(h); }
};
struct ImageDeleter {
    const Functions* heif;
    void operator()(heif_image* i) const { heif->image_release(i); }
};
struct EncoderDeleter {
    const Functions* heif;
    void operator()(heif_encoder* e) const { heif->encoder_release(e); }
};
using Context = std::unique_ptr<heif_context, ContextDeleter>;
using Handle = std::unique_ptr<heif_image_handle, HandleDeleter>;
using Image = std::unique_ptr<heif_image, ImageDeleter>;
using Encoder = std::unique_ptr<heif_encoder, EncoderDeleter>;

// The context reads `bytes` in place, so it must not outlive them.
std::optional<std::pair<Context, Handle>> open(const Functions& heif, const QByteArray& bytes)
{
    Context ctx(heif.context_alloc(), {&heif});
    if (!ctx)
        return std::nullopt;
    if (heif.context_read_from_memory_without_copy(ctx.get(), bytes.constData(), size_t(bytes.size()), nullptr).code
        != heif_error_Ok)
        return std::nullopt;
    heif_image_handle* raw = nullptr;
    if (heif.context_get_primary_image_handle(ctx.get(), &raw).code != heif_error_Ok || !raw)
        return std::nullopt;
    return std::make_pair(std::move(ctx), Handle(raw, {&heif}));
}

// `limit` is the file's size: an item claiming more than the whole file is damaged, and is not allocated.
QByteArray metadataBlock(const Functions& heif, heif_image_handle* handle, const char* type, const char* contentType,
                         size_t limit)
{
    const int count = heif.image_handle_get_number_of_metadata_blocks(handle, type);
    if (count < 1)
        return {};
    std::vector<heif_item_id> ids(static_cast<size_t>(count));
    heif.image_handle_get_list_of_metadata_block_IDs(handle, type, ids.data(), count);
    for (heif_item_id id : ids) {
        if (contentType && std::strcmp(heif.image_handle_get_metadata_content_type(handle, id), contentType) != 0)
            continue;
        const size_t size = heif.image_handle_get_metadata_size(handle, id);
        if (size == 0 || size > limit)
            continue;
        QByteArray out(qsizetype(size), Qt::Uninitialized);
        if (heif.image_handle_get_metadata(handle, id, out.data()).code == heif_error_Ok)
            return out;
    }
    return {};
}

// libheif's type checks take an int length and read only the leading boxes; a length past int would wrap.
int checkLength(const QByteArray& bytes)
{
    return int(std::min<qsizetype>(bytes.size(), std::numeric_limits<int>::max()));
}

// A HEIF file starts with its file-type box; anything else is answered without opening libheif, so that a program
// that only meets PNG and JPEG files never loads it.
bool startsWithFileTypeBox(const QByteArray& bytes)
{
    return bytes.size() >= 12 && bytes.mid(4, 4) == "ftyp";
}

// The MIME type libheif gives for the box's main brand, for a system without libheif.
QByteArray mimeTypeOfBrand(const QByteArray& bytes)
{
    static constexpr std::pair<const char*, const char*> brands[] = {
        {"heic", "image/heic"},          {"heix", "image/heic"},          {"heim", "image/heic"},
        {"heis", "image/heic"},          {"mif1", "image/heif"},          {"hevc", "image/heic-sequence"},
        {"hevx", "image/heic-sequence"}, {"hevm", "image/heic-sequence"}, {"hevs", "image/heic-sequence"},
        {"msf1", "image/heif-sequence"}, {"avif", "image/avif"},          {"avis", "image/avif-sequence"},
    };
    const QByteArray brand = bytes.mid(8, 4);
    for (const auto& [name, mime] : brands)
        if (brand == name)
            return mime;
    return {};
}

heif_error appendToByteArray(heif_context*, const void* data, size_t size, void* userdata)
{
    static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// The image of a handle with its transformations applied, 8 bits per channel, its colour profile attached.
Expected<QImage, ImageIOError> decodeHandle(const Functions& heif, heif_image_handle* handle, const QByteArray& bytes)
{
    const bool alpha = heif.image_handle_has_alpha_channel(handle) != 0;
    heif_image* raw = nullptr;
    const heif_error err = heif.decode_image(
        handle, &raw, heif_colorspace_RGB, alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr);
    Image image(raw, {&heif});
    if (err.code != heif_error_Ok || !image)
        return Unexpected(ImageIOError::corrupt());
    const int w = heif.image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif.image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif.image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!plane || w < 1 || h < 1 || heif.image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8)
        return Unexpected(ImageIOError::corrupt());
    const QImage::Format format = !alpha ? QImage::Format_RGB888
                                  : heif.image_is_premultiplied_alpha(image.get())
                                      ? QImage::Format_RGBA8888_Premultiplied
                                      : QImage::Format_RGBA8888;
    QImage out(w, h, format);
    if (out.isNull())
        return Unexpected(ImageIOError::corrupt());
    const size_t rowBytes = size_t(w) * (alpha ? 4 : 3);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.scanLine(y), plane + qsizetype(y) * stride, rowBytes);

    const size_t iccSize = heif.image_handle_get_raw_color_profile_size(handle);
    if (iccSize > 0 && iccSize <= size_t(bytes.size())) {
        QByteArray icc(qsizetype(iccSize), Qt::Uninitialized);
        if (heif.image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok) {
            const QColorSpace space = QColorSpace::fromIccProfile(icc);
            if (space.isValid())
                out.setColorSpace(space);
        }
    }
    return out;
}

}  // namespace

namespace heif {

QByteArray mimeType(const Functions* heif, const QByteArray& bytes)
{
    if (!startsWithFileTypeBox(bytes))
        return {};
    if (!heif)
        return mimeTypeOfBrand(bytes);
    // libheif names other types too (JPEG, PNG); only its own container counts here.
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    if (heif->check_filetype(data, checkLength(bytes)) == heif_filetype_no)
        return {};
    const char* mime = heif->get_file_mime_type(data, checkLength(bytes));
    return mime ? QByteArray(mime) : QByteArray();
}

Expected<HeifCodec::Header, ImageIOError> header(const Functions* heif, const QByteArray& bytes)
{
    if (!heif)
        return Unexpected(ImageIOError::unsupportedFormat());
    auto opened = open(*heif, bytes);
    if (!opened)
        return Unexpected(ImageIOError::corrupt());
    heif_image_handle* handle = opened->second.get();
    const int w = heif->image_handle_get_ispe_width(handle);
    const int h = heif->image_handle_get_ispe_height(handle);
    HeifCodec::Header header;
    if (w > 0 || h > 0)
        header.declaredSize = QSize(w, h);
    return header;
}

Expected<QImage, ImageIOError> decode(const Functions* heif, const QByteArray& bytes)
{
    if (!heif)
        return Unexpected(ImageIOError::unsupportedFormat());
    auto opened = open(*heif, bytes);
    if (!opened)
        return Unexpected(ImageIOError::corrupt());
    return decodeHandle(*heif, opened->second.get(), bytes);
}

std::optional<QImage> thumbnail(const Functions* heif, const QByteArray& bytes, qint64 maximumPixelCount)
{
    if (!heif)
        return std::nullopt;
    auto opened = open(*heif, bytes);
    if (!opened)
        return std::nullopt;
    heif_image_handle* primary = opened->second.get();
    if (heif->image_handle_get_number_of_thumbnails(primary) < 1)
        return std::nullopt;
    heif_item_id id = 0;
    if (heif->image_handle_get_list_of_thumbnail_IDs(primary, &id, 1) != 1)
        return std::nullopt;
    heif_image_handle* raw = nullptr;
    if (heif->image_handle_get_thumbnail(primary, id, &raw).code != heif_error_Ok || !raw)
        return std::nullopt;
    Handle handle(raw, {heif});
    // Checked before decoding, as the primary image is: a thumbnail item may state any size.
    const qint64 w = heif->image_handle_get_ispe_width(handle.get());
    const qint64 h = heif->image_handle_get_ispe_height(handle.get());
    if (w < 1 || h < 1 || w * h > maximumPixelCount)
        return std::nullopt;
    auto image = decodeHandle(*heif, handle.get(), bytes);
    if (!image)
        return std::nullopt;
    return std::move(*image);
}

HeifCodec::MetadataBlocks metadataBlocks(const Functions* heif, const QByteArray& bytes)
{
    HeifCodec::MetadataBlocks blocks;
    if (!heif)
        return blocks;
    auto opened = open(*heif, bytes);
    if (!opened)
        return blocks;
    heif_image_handle* handle = opened->second.get();
    blocks.xmp = metadataBlock(*heif, handle, "mime", "application/rdf+xml", size_t(bytes.size()));
    const QByteArray exif = metadataBlock(*heif, handle, "Exif", nullptr, size_t(bytes.size()));
    if (exif.size() > 4) {
        const quint32 offset = (quint32(uchar(exif[0])) << 24) | (quint32(uchar(exif[1])) << 16)
                               | (quint32(uchar(exif[2])) << 8) | quint32(uchar(exif[3]));
        if (offset < quint32(exif.size() - 4))
            blocks.exif = exif.mid(4 + qsizetype(offset));
    }
    return blocks;
}

int imageCount(const Functions* heif, const QByteArray& bytes)
{
    if (!heif)
        return 0;
    auto opened = open(*heif, bytes);
    if (!opened)
        return 0;
    return heif->context_get_number_of_top_level_images(opened->first.get());
}

bool canEncode(const Functions* heif)
{
    return heif && heif->have_encoder_for_format(heif_compression_HEVC) != 0;
}

Expected<QByteArray, ImageIOError> encode(const Functions* heif, const std::uint8_t* premultiplied, qint64 width,
                                          qint64 height, const QByteArray& xmp, const QByteArray& exif)
{
    // No library is no encoder for the format, as when libheif lacks one.
    if (!heif)
        return Unexpected(ImageIOError::unsupportedFormat());
    if (width < 1 || height < 1 || width > 65535 || height > 65535)
        return Unexpected(ImageIOError::corrupt());
    Context ctx(heif->context_alloc(), {heif});
    if (!ctx)
        return Unexpected(ImageIOError::corrupt());
    heif_encoder* rawEncoder = nullptr;
    if (heif->context_get_encoder_for_format(ctx.get(), heif_compression_HEVC, &rawEncoder).code != heif_error_Ok
        || !rawEncoder)
        return Unexpected(ImageIOError::unsupportedFormat());
    Encoder encoder(rawEncoder, {heif});

    heif_image* rawImage = nullptr;
    if (heif->image_create(int(width), int(height), heif_colorspace_RGB, heif_chroma_interleaved_RGBA, &rawImage).code
        != heif_error_Ok)
        return Unexpected(ImageIOError::corrupt());
    Image image(rawImage, {heif});
    if (heif->image_add_plane(image.get(), heif_channel_interleaved, int(width), int(height), 8).code != heif_error_Ok)
        return Unexpected(ImageIOError::corrupt());
    heif->image_set_premultiplied_alpha(image.get(), 1);
    int stride = 0;
    uint8_t* plane = heif->image_get_plane(image.get(), heif_channel_interleaved, &stride);
    if (!plane)
        return Unexpected(ImageIOError::corrupt());
    for (qint64 y = 0; y < height; ++y)
        std::memcpy(plane + y * stride, premultiplied + y * width * 4, size_t(width) * 4);

    heif_image_handle* rawHandle = nullptr;
    if (heif->context_encode_image(ctx.get(), image.get(), encoder.get(), nullptr, &rawHandle).code != heif_error_Ok
        || !rawHandle)
        return Unexpected(ImageIOError::corrupt());
    Handle handle(rawHandle, {heif});
    // libheif takes these sizes as int: a block past that is left out rather than cut.
    if (!exif.isEmpty() && exif.size() <= std::numeric_limits<int>::max())
        heif->context_add_exif_metadata(ctx.get(), handle.get(), exif.constData(), int(exif.size()));
    if (!xmp.isEmpty() && xmp.size() <= std::numeric_limits<int>::max())
        heif->context_add_XMP_metadata(ctx.get(), handle.get(), xmp.constData(), int(xmp.size()));

    QByteArray out;
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = appendToByteArray;
    if (heif->context_write(ctx.get(), &writer, &out).code != heif_error_Ok || out.isEmpty())
        return Unexpected(ImageIOError::corrupt());
    return out;
}

}  // namespace heif

QByteArray HeifCodec::mimeType(const QByteArray& bytes)
{
    // Only a file-type box is worth opening libheif for.
    if (!startsWithFileTypeBox(bytes))
        return {};
    return heif::mimeType(heif::systemFunctions(), bytes);
}

Expected<HeifCodec::Header, ImageIOError> HeifCodec::header(const QByteArray& bytes)
{
    return heif::header(heif::systemFunctions(), bytes);
}

Expected<QImage, ImageIOError> HeifCodec::decode(const QByteArray& bytes)
{
    return heif::decode(heif::systemFunctions(), bytes);
}

std::optional<QImage> HeifCodec::thumbnail(const QByteArray& bytes, qint64 maximumPixelCount)
{
    return heif::thumbnail(heif::systemFunctions(), bytes, maximumPixelCount);
}

HeifCodec::MetadataBlocks HeifCodec::metadataBlocks(const QByteArray& bytes)
{
    return heif::metadataBlocks(heif::systemFunctions(), bytes);
}

int HeifCodec::imageCount(const QByteArray& bytes)
{
    return heif::imageCount(heif::systemFunctions(), bytes);
}

bool HeifCodec::canEncode()
{
    return heif::canEncode(heif::systemFunctions());
}

Expected<QByteArray, ImageIOError> HeifCodec::encode(const std::uint8_t* premultiplied, qint64 width, qint64 height,
                                                     const QByteArray& xmp, const QByteArray& exif)
{
    return heif::encode(heif::systemFunctions(), premultiplied, width, height, xmp, exif);
}

}  // namespace qv::image
