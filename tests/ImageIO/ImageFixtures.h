#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include <QByteArray>
#include <QString>

#include "ImageFormats/ImageFormatSupport.h"
#include "ImageIO/ImageIOError.h"
#include "ImageIO/PixelImage.h"

namespace qv::image {

inline void PrintTo(const ImageIOError& error, std::ostream* os)
{
    *os << error.description().toStdString();
}
inline void PrintTo(paint::ImageFormat format, std::ostream* os)
{
    *os << rawString(format).toStdString();
}

}  // namespace qv::image

namespace qv::image::test {

/// A w × h image whose pixels all differ: r = x * 255 / (w - 1), g = y * 255 / (h - 1), b = (x + y) * 7, alpha.
PixelImage patternImage(int width, int height, std::uint8_t alpha = 255);
/// One colour everywhere.
PixelImage solidImage(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
/// Encoded with the library's own encoder; fails the test when that fails.
QByteArray encoded(const PixelImage& image, paint::ImageFormat format);

/// A PNG whose IHDR chunk (8-bit RGBA) declares the size and whose one IDAT chunk holds no pixels.
QByteArray pngHeader(std::uint32_t width, std::uint32_t height);
/// A BMP of only its two headers (32 bits per pixel) declaring the size: no pixel data.
QByteArray bmpHeader(std::int32_t width, std::int32_t height);
/// What a BMP file states, written as the format lays it out. Masks go where the header size and compression put
/// them (inside headers of 52 bytes and more, after a 40-byte one); the colour table has 3-byte entries behind
/// the 12-byte OS/2 header and 4-byte ones otherwise.
struct BmpSpec {
    int headerSize = 40;
    int bitsPerPixel = 24;
    /// 0 none, 1 and 2 runs, 3 bit fields, 6 bit fields with alpha.
    int compression = 0;
    std::array<std::uint32_t, 4> masks{};              ///< red, green, blue, alpha
    std::vector<std::array<std::uint8_t, 3>> palette;  ///< red, green, blue
    /// The colours-used field; the table's size when not given.
    std::optional<std::uint32_t> coloursUsed;
    bool topDown = false;
    int width = 1;
    int height = 1;
    /// Palette indices or whole pixel values, rows top to bottom; ignored when `runs` is given.
    std::vector<std::uint32_t> pixels;
    QByteArray runs;
};
QByteArray bmpFile(const BmpSpec& spec);

/// A PNG of 16-bit samples (colour type 2, 3 samples a pixel; rows top to bottom), with a tRNS colour key when
/// given.
QByteArray png16(int width, int height, const std::vector<std::array<std::uint16_t, 3>>& pixels,
                 std::optional<std::array<std::uint16_t, 3>> key);

/// `file` with the size in the first JPEG start-of-frame marker replaced (and nothing else changed).
QByteArray withJpegSize(QByteArray file, std::uint16_t width, std::uint16_t height);
/// `file` (a JPEG) with its last scan's entropy-coded data cut in the middle and the end-of-image marker put
/// back: the marker structure is whole, the pixels are not.
QByteArray jpegWithScanCut(const QByteArray& file);
/// `file` with the size in every HEIF image-spatial-extents box replaced.
QByteArray withHeifSize(QByteArray file, std::uint32_t width, std::uint32_t height);
/// `file` with every HEIF image-spatial-extents box renamed to a property no reader knows: no image states a size.
QByteArray withoutHeifSize(QByteArray file);
/// A little-endian TIFF of one 8-bit grey strip declaring the size, its one IFD complete, its pixels absent.
QByteArray tiffHeader(std::uint32_t width, std::uint32_t height);
/// `png` with a pHYs chunk (pixels per unit in each direction, unit 1 for metres, 0 for an aspect ratio only)
/// right after its IHDR chunk.
QByteArray withPngDensity(const QByteArray& png, std::uint32_t x, std::uint32_t y, std::uint8_t unit);
/// A TIFF as `tiffHeader` gives, in either byte order, whose IFD also states XResolution and YResolution (each a
/// numerator and a denominator; absent when the denominator given is 0 and the numerator too) and, when `unit` is
/// not 0, ResolutionUnit.
QByteArray tiffWithResolution(std::uint32_t width, std::uint32_t height, std::array<std::uint32_t, 2> x,
                              std::array<std::uint32_t, 2> y, std::uint16_t unit, bool bigEndian = false);
/// A GIF whose logical screen and one image descriptor declare the size, with no image data.
QByteArray gifHeader(std::uint16_t width, std::uint16_t height);
/// A GIF of `frames` 1 × 1 images.
QByteArray gifFrames(int frames);

/// `file` (any format exiv2 writes) with the EXIF tags, given as "Exif.Image.Orientation" = "6" pairs, and the
/// XMP packet (when not empty) written in.
QByteArray withMetadata(const QByteArray& file, const std::vector<std::pair<const char*, const char*>>& exif,
                        const QByteArray& xmpPacket = {});
/// The XMP properties of a packet as "prefix:name" keys (exiv2's "Xmp.dc.creator" becomes "dc:creator").
QStringList xmpKeys(const QByteArray& packet);
/// The EXIF of an encoded file as "Exif.Image.Orientation=1" lines.
QStringList exifLines(const QByteArray& file);
/// An XMP packet with the given rdf:Description attributes and elements (namespaces of dc, tiff, exif,
/// photoshop, crs, iio and xmp declared).
QByteArray xmpPacket(const QString& body);

}  // namespace qv::image::test
