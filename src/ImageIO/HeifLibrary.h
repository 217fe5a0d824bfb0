#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QImage>

#include "ImageIO/HeifCodec.h"

// HeifCodec's side of libheif, which is opened at the first HEIF file rather than linked: the codecs it pulls in cost
// every start of every program that links the image library. Internal to ImageIO and its tests.
namespace qv::image::heif {

/// The libheif functions the codec calls, resolved from one opened library.
struct Functions;
struct FunctionsDeleter {
    void operator()(const Functions* functions) const;
};
using OwnedFunctions = std::unique_ptr<const Functions, FunctionsDeleter>;

/// The library HeifCodec opens.
inline constexpr const char* systemSoname = "libheif.so.1";

/// Opens `soname` and resolves every function the codec calls. When the library or any function is missing: null,
/// with one warning naming the loader's reason or the missing functions.
OwnedFunctions load(const char* soname);
/// libheif.so.1's functions, loaded at the first call in the process; null when it is missing.
const Functions* systemFunctions();

/// HeifCodec's operations on `functions`; null works as a system without libheif does: the file-type box is still
/// named, nothing decodes (unsupported format) and nothing encodes.
QByteArray mimeType(const Functions* functions, const QByteArray& bytes);
Expected<HeifCodec::Header, ImageIOError> header(const Functions* functions, const QByteArray& bytes);
Expected<QImage, ImageIOError> decode(const Functions* functions, const QByteArray& bytes);
std::optional<QImage> thumbnail(const Functions* functions, const QByteArray& bytes, qint64 maximumPixelCount);
HeifCodec::MetadataBlocks metadataBlocks(const Functions* functions, const QByteArray& bytes);
int imageCount(const Functions* functions, const QByteArray& bytes);
bool canEncode(const Functions* functions);
Expected<QByteArray, ImageIOError> encode(const Functions* functions, const std::uint8_t* premultiplied, qint64 width,
                                          qint64 height, const QByteArray& xmp, const QByteArray& exif);

}  // namespace qv::image::heif
