#pragma once

#include <QString>

namespace qv::explorer {

/// One member of a ZIP archive as its central directory names it.
struct ZipEntry {
    /// The stored name, decoded (UTF-8 when the entry says so, else code page 437); not cleaned for display.
    QString path;
    quint64 size = 0;
    bool isDirectory = false;

    bool operator==(const ZipEntry&) const = default;
};

}  // namespace qv::explorer
