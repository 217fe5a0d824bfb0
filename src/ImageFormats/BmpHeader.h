#pragma once

#include <array>
#include <optional>

#include <QByteArray>
#include <QtGlobal>

namespace qv::image {

/// Everything a BMP's headers say about its pixels: the Windows info headers of 40, 52, 56, 108 and 124 bytes, the
/// OS/2 1.x header of 12 bytes and the OS/2 2.x headers of 16 ... 64 bytes. Only the layout is read here; the
/// pixels are the decoder's (`BmpDecoder`). Nothing a header states is trusted beyond the ranges given below.
struct BmpHeader {
    enum class Compression {
        none,       ///< rows of palette indices or of direct colour
        rle8,       ///< run-length encoded 8-bit indices
        rle4,       ///< run-length encoded 4-bit indices
        bitFields,  ///< 16 or 32 bits (rarely 24) split by the channel masks
        other,      ///< embedded JPEG or PNG, OS/2 Huffman or 24-bit runs: not read here
    };

    /// Pixels, each at least 1 and at most 2^31 - 1 (a top-down file's negative height made positive).
    qint64 width = 0;
    qint64 height = 0;
    bool topDown = false;
    /// 1, 2, 4, 8, 16, 24 or 32.
    int bitsPerPixel = 0;
    Compression compression = Compression::none;
    /// Where the pixel rows (or the runs) start, counted from the file's first byte.
    quint32 pixelOffset = 0;
    quint32 infoHeaderSize = 0;
    /// Red, green, blue and alpha masks of direct-colour pixels (the defaults of uncompressed files filled in); an
    /// alpha mask of 0 means opaque.
    std::array<quint32, 4> masks{};
    /// The colour table: where it starts, bytes per entry (3 in OS/2 1.x files, else 4, blue first) and entries,
    /// at most 2^bitsPerPixel and no more than the file holds before the pixels.
    qint64 colourTableOffset = 0;
    int colourEntrySize = 4;
    int colourCount = 0;

    /// Row length in bytes of uncompressed pixels, padded to 4 bytes.
    qint64 rowBytes() const { return (width * bitsPerPixel + 31) / 32 * 4; }

    /// The headers of a BMP file; nothing for data that does not start with "BM", a header cut short, an unknown
    /// header size, a zero or out-of-range size, or a depth or compression the header size does not allow.
    static std::optional<BmpHeader> read(const QByteArray& bytes);
};

}  // namespace qv::image
