#pragma once

#include <optional>

#include <QString>

// Stored records name files by their absolute URL string ("file:///home/a%20b/x.txt"); in memory they are
// absolute paths.
namespace qv::notes::FileURL {

QString encode(const QString& path);
/// The absolute local path of a file URL; none for anything else (another scheme or host, a relative path,
/// malformed text).
std::optional<QString> decode(const QString& url);

}  // namespace qv::notes::FileURL
