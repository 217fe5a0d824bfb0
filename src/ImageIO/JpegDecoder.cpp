#include "ImageIO/JpegDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

#include <QColorSpace>

#include "QuorvelleCore/Foundation/FreshPages.h"
#include "QuorvelleCore/Foundation/HugePages.h"

// jpeglib.h needs size_t and FILE declared first, and jerror.h the library's version from it.
#include <jerror.h>
#include <jpeglib.h>

namespace qv::image {

namespace {

enum class JpegVerdict { decoded, damaged, tooLarge, unsupported };

// libjpeg's error manager, with the jump back into the decoding frame and what ended the decode.
struct JpegDecodeErrors {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    JpegVerdict verdict = JpegVerdict::decoded;
};

[[noreturn]] void jpegDecodeFailed(j_common_ptr cinfo)
{
    auto* errors = reinterpret_cast<JpegDecodeErrors*>(cinfo->err);
    if (errors->verdict == JpegVerdict::decoded)
        errors->verdict =
            errors->manager.msg_code == JERR_BAD_PRECISION ? JpegVerdict::unsupported : JpegVerdict::damaged;
    std::longjmp(errors->jump, 1);
}

// libjpeg goes on past entropy-coded data that ends early or does not decode, filling the rest with grey, and only
// warns. Those warnings end the decode: the picture would not be the file's. Other warnings (stray bytes between
// markers, an unknown JFIF revision) leave the pixels whole.
void jpegDecodeMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return;
    auto* errors = reinterpret_cast<JpegDecodeErrors*>(cinfo->err);
    switch (errors->manager.msg_code) {
    case JWRN_HIT_MARKER:
    case JWRN_JPEG_EOF:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
        errors->verdict = JpegVerdict::damaged;
        std::longjmp(errors->jump, 1);
    default:
        break;
    }
}

void jpegDecodeQuiet(j_common_ptr) {}

// Where the rows go: `rows(width, height, grey)` gives the first byte of a buffer of height rows, `stride` apart,
// each 4 bytes a pixel (1 for a grey image decoded as grey), or nullptr when it cannot be had.
struct JpegRowSink {
    virtual ~JpegRowSink() = default;
    virtual std::uint8_t* rows(qint64 width, qint64 height, bool grey) = 0;
    virtual qint64 stride() const = 0;
    virtual void setIccProfile(QByteArray profile) = 0;
};

// Everything that outlives a longjmp lives in the caller's frame, so that no destructor is skipped.
struct JpegDecodeState {
    jpeg_decompress_struct cinfo{};
    JpegDecodeErrors errors;
    bool created = false;
    ~JpegDecodeState()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
};

// Adobe's inverted CMYK, as the files that carry it are written, to RGB in place.
void jpegCmykRowToRgba(std::uint8_t* row, qint64 width)
{
    for (qint64 x = 0; x < width; ++x) {
        std::uint8_t* p = row + x * 4;
        const unsigned k = p[3];
        p[0] = std::uint8_t(k * p[0] / 255);
        p[1] = std::uint8_t(k * p[1] / 255);
        p[2] = std::uint8_t(k * p[2] / 255);
        p[3] = 255;
    }
}

// The largest buffer libjpeg may take for itself (a progressive file's coefficients): above it the decode fails
// instead of growing.
constexpr long jpegWorkMemory = 1536L << 20;

JpegVerdict runJpegDecode(JpegDecodeState* s, const QByteArray& bytes, qint64 maximumPixels, QSize atLeast,
                          bool greyAsGrey, JpegRowSink* sink)
{
    if (setjmp(s->errors.jump))
        return s->errors.verdict == JpegVerdict::decoded ? JpegVerdict::damaged : s->errors.verdict;
    jpeg_create_decompress(&s->cinfo);
    s->created = true;
    s->cinfo.mem->max_memory_to_use = jpegWorkMemory;
    jpeg_mem_src(&s->cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&s->cinfo, JPEG_APP0 + 2, 0xFFFF);
    if (jpeg_read_header(&s->cinfo, TRUE) != JPEG_HEADER_OK)
        return JpegVerdict::damaged;
    const qint64 storedWidth = s->cinfo.image_width;
    const qint64 storedHeight = s->cinfo.image_height;
    if (storedWidth < 1 || storedHeight < 1)
        return JpegVerdict::damaged;
    if (storedWidth > maximumPixels / storedHeight)
        return JpegVerdict::tooLarge;

    if (atLeast.width() > 0 && atLeast.height() > 0) {
        unsigned denominator = 8;
        while (denominator > 1
               && ((storedWidth + denominator - 1) / denominator < atLeast.width()
                   || (storedHeight + denominator - 1) / denominator < atLeast.height()))
            denominator /= 2;
        s->cinfo.scale_num = 1;
        s->cinfo.scale_denom = denominator;
    }
    const bool cmyk = s->cinfo.jpeg_color_space == JCS_CMYK || s->cinfo.jpeg_color_space == JCS_YCCK;
    const bool grey = s->cinfo.jpeg_color_space == JCS_GRAYSCALE;
    if (cmyk)
        s->cinfo.out_color_space = JCS_CMYK;
    else if (grey && greyAsGrey)
        s->cinfo.out_color_space = JCS_GRAYSCALE;
    else
        s->cinfo.out_color_space = JCS_EXT_RGBA;
    s->cinfo.dct_method = JDCT_ISLOW;

    JOCTET* profile = nullptr;
    unsigned int profileLength = 0;
    if (jpeg_read_icc_profile(&s->cinfo, &profile, &profileLength) && profile) {
        sink->setIccProfile(QByteArray(reinterpret_cast<const char*>(profile), qsizetype(profileLength)));
        std::free(profile);
    }

    jpeg_start_decompress(&s->cinfo);
    const qint64 width = s->cinfo.output_width;
    const qint64 height = s->cinfo.output_height;
    const bool greyOut = s->cinfo.out_color_space == JCS_GRAYSCALE;
    if (width < 1 || height < 1 || s->cinfo.output_components != (greyOut ? 1 : 4))
        return JpegVerdict::damaged;
    std::uint8_t* first = sink->rows(width, height, greyOut);
    if (!first)
        return JpegVerdict::tooLarge;
    const qint64 stride = sink->stride();
    while (s->cinfo.output_scanline < s->cinfo.output_height) {
        JSAMPROW rows[4];
        const JDIMENSION at = s->cinfo.output_scanline;
        int count = 0;
        for (; count < 4 && at + JDIMENSION(count) < s->cinfo.output_height; ++count)
            rows[count] = first + qint64(at + JDIMENSION(count)) * stride;
        const JDIMENSION read = jpeg_read_scanlines(&s->cinfo, rows, JDIMENSION(count));
        if (read == 0)
            return JpegVerdict::damaged;
        if (cmyk)
            for (JDIMENSION i = 0; i < read; ++i)
                jpegCmykRowToRgba(rows[i], width);
    }
    jpeg_finish_decompress(&s->cinfo);
    return JpegVerdict::decoded;
}

ImageIOError jpegErrorOf(JpegVerdict verdict, qint64 width, qint64 height)
{
    switch (verdict) {
    case JpegVerdict::tooLarge:
        return ImageIOError::tooLarge(width, height);
    case JpegVerdict::unsupported:
        return ImageIOError::unsupportedFormat();
    default:
        return ImageIOError::corrupt();
    }
}

struct JpegBufferSink final : JpegRowSink {
    JpegDecoder::Pixels pixels;
    std::uint8_t* rows(qint64 width, qint64 height, bool) override
    {
        // Never cleared: the decoder writes every byte. Huge pages, far fewer faults for the whole, faulted in
        // from a few threads before the decoder writes them.
        const std::size_t bytes = std::size_t(width * height * 4);
        std::optional<paint::PixelBuffer> buffer = paint::PixelBuffer::uninitialized(bytes);
        if (!buffer)
            return nullptr;
        pixels.width = width;
        pixels.height = height;
        pixels.bytes = std::move(*buffer);
        qv::adviseHugePages(pixels.bytes.data(), bytes, 2);
        populateFreshPages(pixels.bytes.data(), bytes);
        return pixels.bytes.data();
    }
    qint64 stride() const override { return pixels.width * 4; }
    void setIccProfile(QByteArray profile) override { pixels.iccProfile = std::move(profile); }
};

struct JpegImageSink final : JpegRowSink {
    QImage image;
    QByteArray profile;
    std::uint8_t* rows(qint64 width, qint64 height, bool grey) override
    {
        if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
            return nullptr;
        image = QImage(int(width), int(height), grey ? QImage::Format_Grayscale8 : QImage::Format_RGBX8888);
        return image.isNull() ? nullptr : image.bits();
    }
    qint64 stride() const override { return image.bytesPerLine(); }
    void setIccProfile(QByteArray icc) override { profile = std::move(icc); }
};

// The stored size for the error of a file over the limit; libjpeg read it before refusing.
QSize jpegStoredSize(const JpegDecodeState& state)
{
    return QSize(int(std::min<qint64>(state.cinfo.image_width, std::numeric_limits<int>::max())),
                 int(std::min<qint64>(state.cinfo.image_height, std::numeric_limits<int>::max())));
}

}  // namespace

Expected<JpegDecoder::Pixels, ImageIOError> JpegDecoder::decode(const QByteArray& bytes, qint64 maximumPixels)
{
    JpegDecodeState state;
    state.cinfo.err = jpeg_std_error(&state.errors.manager);
    state.errors.manager.error_exit = jpegDecodeFailed;
    state.errors.manager.emit_message = jpegDecodeMessage;
    state.errors.manager.output_message = jpegDecodeQuiet;
    JpegBufferSink sink;
    const JpegVerdict verdict = runJpegDecode(&state, bytes, maximumPixels, {}, false, &sink);
    if (verdict != JpegVerdict::decoded) {
        const QSize stored = jpegStoredSize(state);
        return Unexpected(jpegErrorOf(verdict, stored.width(), stored.height()));
    }
    return std::move(sink.pixels);
}

Expected<QImage, ImageIOError> JpegDecoder::decodeImage(const QByteArray& bytes, qint64 maximumPixels, QSize atLeast)
{
    JpegDecodeState state;
    state.cinfo.err = jpeg_std_error(&state.errors.manager);
    state.errors.manager.error_exit = jpegDecodeFailed;
    state.errors.manager.emit_message = jpegDecodeMessage;
    state.errors.manager.output_message = jpegDecodeQuiet;
    JpegImageSink sink;
    const JpegVerdict verdict = runJpegDecode(&state, bytes, maximumPixels, atLeast, true, &sink);
    if (verdict != JpegVerdict::decoded) {
        const QSize stored = jpegStoredSize(state);
        return Unexpected(jpegErrorOf(verdict, stored.width(), stored.height()));
    }
    if (!sink.profile.isEmpty()) {
        const QColorSpace space = QColorSpace::fromIccProfile(sink.profile);
        if (space.isValid())
            sink.image.setColorSpace(space);
    }
    return std::move(sink.image);
}

}  // namespace qv::image
