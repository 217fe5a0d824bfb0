#pragma once

// The disk gateway's trash records (DiskTrashRecords.cpp): the `.trashinfo` text every desktop program reads, the
// names items are kept under, and the cached folder sizes. Paths are bytes; internal to ExplorerCore.

#include <QByteArray>
#include <QString>

namespace qv::explorer::trashrecords {

/// The record of an item trashed from `path` (absolute, or relative to the top folder of a volume's trash).
QByteArray record(const QByteArray& path);
/// The name an item called `leaf` is kept under in files/, its record being that name + ".trashinfo" in info/.
QString keptName(const QString& leaf);
/// A new file holding `bytes`, never over an existing one; false with errno set when it cannot be made.
bool writeNewFile(const QByteArray& path, const QByteArray& bytes);
/// The item at `path` was taken out of a trash: its record and cached size go with it.
void forget(const QByteArray& path);

}  // namespace qv::explorer::trashrecords
