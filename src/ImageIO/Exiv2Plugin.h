#pragma once

// The table between the metadata classes (`ImageMetadata`, `UprightMetadata`, `ImageDescription`) and the plugin that
// holds exiv2 ("libquorvelle-exiv2.so"). Both sides include this header and nothing else of the project's: the plugin
// links QtCore and exiv2 only, so every value crossing is a QByteArray of the one QtCore both sides map, or a number.
// Exceptions never cross: each function answers false (or orientation 1) where exiv2 threw.

#include <QByteArray>
#include <QtGlobal>

namespace qv::image {

/// The plugin's file name, looked up by `LazyLibrary::plugin`.
inline constexpr char exiv2PluginFileName[] = "libquorvelle-exiv2.so";
/// The name of the plugin's one exported function, `qv_exiv2_plugin_functions` below.
inline constexpr char exiv2PluginEntryPoint[] = "qv_exiv2_plugin_functions";
/// Raised whenever the table or the meaning of a value changes: a plugin of another build is refused.
inline constexpr int exiv2PluginVersion = 1;

/// The kind of an encoded file, where exiv2 treats kinds apart.
enum class Exiv2FileKind : int {
    other,
    /// Its first directory lays out its pixels: those entries belong to the file written, not to the picture.
    tiff,
    /// Carries a comment.
    jpeg,
};

/// What a save writes in place of the tags that described the old pixels.
struct Exiv2Overrides {
    quint32 orientation = 1;
    qint64 pixelXDimension = 0;
    qint64 pixelYDimension = 0;
};

/// A file's blocks as kept across a turn: EXIF as TIFF-structured bytes, an XMP packet, an IPTC-IIM block, a comment.
struct Exiv2Blocks {
    QByteArray exif;
    QByteArray xmp;
    QByteArray iptc;
    QByteArray comment;
};

/// What a file says about its picture: EXIF texts as written (empty when absent) and the embedded ICC profile.
struct Exiv2Description {
    QByteArray make;
    QByteArray model;
    QByteArray dateTimeOriginal;
    QByteArray iccProfile;
};

/// The plugin's functions; calls may run at once on several threads. `encoded` is a whole file (PNG, JPEG, TIFF, GIF
/// or any kind exiv2 reads); the HEIF container's blocks are taken out by the program and passed as blocks.
struct Exiv2PluginFunctions {
    int version;
    /// The kept XMP packet of a file: its XMP with its EXIF and IPTC mapped in, cleaned of what describes the stored
    /// pixels; false when nothing is worth keeping.
    bool (*keptOfFile)(const QByteArray* encoded, QByteArray* packet);
    /// The same from the raw blocks (any may be empty).
    bool (*keptOfBlocks)(const QByteArray* xmp, const QByteArray* exif, const QByteArray* iptc, QByteArray* packet);
    /// The EXIF orientation of a file or of an EXIF block: 1 to 8, and 1 when it states none or another value.
    int (*orientationOfFile)(const QByteArray* encoded);
    int (*orientationOfExif)(const QByteArray* exif);
    /// The packet parses and holds at least one property.
    bool (*isReadablePacket)(const QByteArray* xmp);
    /// `encoded` with the packet and the overrides written in.
    bool (*embedKept)(const QByteArray* encoded, const QByteArray* packet, const Exiv2Overrides* overrides,
                      QByteArray* written);
    /// The overrides as a little-endian EXIF block.
    bool (*exifBlock)(const Exiv2Overrides* overrides, QByteArray* block);
    /// A file's blocks, or the HEIF container's EXIF and XMP, without what states orientation and pixel size (and,
    /// for a TIFF, its layout); false when none can be read.
    bool (*uprightOfFile)(const QByteArray* encoded, Exiv2FileKind kind, Exiv2Blocks* blocks);
    bool (*uprightOfBlocks)(const QByteArray* exif, const QByteArray* xmp, Exiv2Blocks* blocks);
    /// `encoded` with the blocks written in (the comment into a JPEG only); false when a block cannot be read back.
    bool (*embedUpright)(const QByteArray* encoded, Exiv2FileKind kind, const Exiv2Blocks* blocks, QByteArray* written);
    /// A file's or an EXIF block's description; what was read before a damaged part stays.
    void (*describeFile)(const QByteArray* encoded, Exiv2Description* description);
    void (*describeExif)(const QByteArray* exif, Exiv2Description* description);
};

}  // namespace qv::image

/// The plugin's one exported symbol, resolved by name by the host (which never links it). It sets exiv2 up for the
/// process (muted, the XMP toolkit locked) before it answers.
extern "C" __attribute__((visibility("default"))) const qv::image::Exiv2PluginFunctions* qv_exiv2_plugin_functions();
