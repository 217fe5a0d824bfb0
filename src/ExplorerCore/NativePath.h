#pragma once

#include <QByteArray>
#include <QString>

#include "QuorvelleCore/Foundation/FileNameCodec.h"

// Paths as the system's bytes, for the sources that call the system directly; not part of the library's interface.
namespace qv::explorer {

inline QByteArray native(const QString& path)
{
    return FileNameCodec::encode(path);
}

/// The folder of a path: "/" for an item at the root and for a name without a folder.
inline QByteArray parentOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

/// The last component; "/" for the root itself.
inline QByteArray leafOf(const QByteArray& path)
{
    return path == "/" ? path : path.mid(path.lastIndexOf('/') + 1);
}

/// The last component of a path held as text.
inline QString leafName(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

}  // namespace qv::explorer
