#include "ImageIO/PngDecoder.h"

#include "ImageFormats/ByteFields.h"

#include <cmath>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <QColorSpace>
#include <QSysInfo>

#include <png.h>

#include "ImageIO/PaintImageIO.h"

namespace qv::image {

namespace {

struct Source {
    const QByteArray* bytes = nullptr;
    qsizetype at = 0;
};

void readFromSource(png_structp png, png_bytep out, size_t length)
{
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (qint64(length) > source->bytes->size() - source->at)
        png_error(png, "read past the end of the data");
    std::memcpy(out, source->bytes->constData() + source->at, length);
    source->at += qsizetype(length);
}

// libpng's complaints about damaged data become our error value, not log lines.
void ignoreWarning(png_structp, png_const_charp) {}

[[noreturn]] void fail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Everything that outlives a longjmp out of libpng lives here, owned by the caller's frame, so that no object
// whose destructor the jump would skip is made after setjmp.
struct ReadState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Source source;
    QImage image;
    std::vector<png_bytep> rows;
    QByteArray iccProfile;
    bool srgb = false;
    double gamma = 0;

    ~ReadState() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

bool readPng(ReadState* s)
{
    if (setjmp(png_jmpbuf(s->png)))
        return false;
    png_set_read_fn(s->png, &s->source, readFromSource);
    png_read_info(s->png, s->info);
    const png_uint_32 width = png_get_image_width(s->png, s->info);
    const png_uint_32 height = png_get_image_height(s->png, s->info);
    if (width < 1 || height < 1 || qint64(width) * qint64(height) > PaintImageIO::maximumPixelCount)
        return false;

    png_set_expand(s->png);  // palette and low depths to 8 bits, and the tRNS key into a 16-bit alpha channel
    png_set_expand_16(s->png);
    png_set_gray_to_rgb(s->png);
    png_set_add_alpha(s->png, 0xFFFF, PNG_FILLER_AFTER);
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian)
        png_set_swap(s->png);
    png_set_interlace_handling(s->png);
    png_read_update_info(s->png, s->info);
    if (png_get_rowbytes(s->png, s->info) != size_t(width) * 8)
        return false;

    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    if (png_get_iCCP(s->png, s->info, &name, &compression, &profile, &profileLength) && profile)
        s->iccProfile = QByteArray(reinterpret_cast<const char*>(profile), qsizetype(profileLength));
    int intent = 0;
    s->srgb = png_get_sRGB(s->png, s->info, &intent) != 0;
    double gamma = 0;
    if (png_get_gAMA(s->png, s->info, &gamma))
        s->gamma = gamma;

    s->image = QImage(int(width), int(height), QImage::Format_RGBA64);
    if (s->image.isNull())
        return false;
    s->rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        s->rows[y] = s->image.scanLine(int(y));
    png_read_image(s->png, s->rows.data());
    png_read_end(s->png, nullptr);
    return true;
}

QColorSpace colourSpace(const ReadState& s)
{
    if (!s.iccProfile.isEmpty()) {
        const QColorSpace space = QColorSpace::fromIccProfile(s.iccProfile);
        if (space.isValid())
            return space;
    }
    if (s.srgb)
        return QColorSpace(QColorSpace::SRgb);
    // A stated gamma other than sRGB's usual 1 / 2.2 gives sRGB primaries with that transfer curve.
    if (s.gamma > 0 && std::isfinite(s.gamma) && std::abs(s.gamma - 1.0 / 2.2) > 0.0001)
        return QColorSpace(QColorSpace::Primaries::SRgb, float(1.0 / s.gamma));
    return {};
}

}  // namespace

bool PngDecoder::needed(const QByteArray& b)
{
    if (b.size() < 33 || !b.startsWith("\x89PNG\r\n\x1a\n") || b.mid(12, 4) != "IHDR")
        return false;
    const uchar bitDepth = uchar(b[24]);
    const uchar colourType = uchar(b[25]);
    if (bitDepth != 16 || colourType != 2)
        return false;
    qsizetype at = 8;
    while (at + 8 <= b.size()) {
        const qint64 length = be32(b, at);
        const QByteArray type = b.mid(at + 4, 4);
        if (type == "tRNS")
            return true;
        if (type == "IDAT" || type == "IEND")
            return false;
        at += 12 + length;
    }
    return false;
}

Expected<QImage, ImageIOError> PngDecoder::decode(const QByteArray& bytes)
{
    ReadState state;
    state.source.bytes = &bytes;
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignoreWarning);
    if (!state.png)
        return Unexpected(ImageIOError::corrupt());
    state.info = png_create_info_struct(state.png);
    if (!state.info)
        return Unexpected(ImageIOError::corrupt());
    // The caller checked the declared size; these keep libpng's own allocations for ancillary chunks bounded.
    png_set_user_limits(state.png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_chunk_malloc_max(state.png, 64 << 20);
    if (!readPng(&state))
        return Unexpected(ImageIOError::corrupt());
    QImage image = std::move(state.image);
    image.setColorSpace(colourSpace(state));
    return image;
}

}  // namespace qv::image
