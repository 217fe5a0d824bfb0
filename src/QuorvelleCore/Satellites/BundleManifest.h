#pragma once

#include <optional>

#include <QByteArray>
#include <QMap>
#include <QString>

namespace qv {

/// The SHA-256 of every regular file of a bundle, by path relative to the bundle folder; it stands in for
/// a code signature. Stored as "Contents/Manifest.json": {"files": {"Contents/bin/x": "<hex>", ...}},
/// listing every file but itself. A bundle holding anything other than folders and regular files
/// (links, sockets, ...) never matches a manifest.
struct BundleManifest {
    static inline const QString relativePath = QStringLiteral("Contents/Manifest.json");

    QMap<QString, QByteArray> files;  ///< relative path -> lower-case hex digest

    bool operator==(const BundleManifest&) const = default;

    QByteArray toBytes() const;
    static std::optional<BundleManifest> fromBytes(const QByteArray& bytes);

    /// The stored manifest file's bytes, if readable.
    static std::optional<QByteArray> readBytes(const QString& bundlePath);
    static std::optional<BundleManifest> read(const QString& bundlePath);
    /// The manifest of the bundle as it is on disk now. Digests are cached per file by device, inode,
    /// size and modification time, so a repeated check of an unchanged bundle reads no file.
    static std::optional<BundleManifest> compute(const QString& bundlePath);
    /// Whether the bundle on disk holds exactly these files with these digests.
    bool matches(const QString& bundlePath) const;
};

}  // namespace qv
