#pragma once

#include <functional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "PhonesCore/PhoneError.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::phonescore {

/// The local side of a phone transfer. Paths are absolute texts that become bytes through `qv::FileNameCodec`,
/// so a local name that is not UTF-8 still opens. Blocking: call them off the window's thread.
class LocalFiles final {
public:
    LocalFiles() = delete;

    /// The whole contents of a regular file (a link to one is followed). `unknown` when it cannot be opened or
    /// read or is no regular file (a pipe or a device could block or never end); `fileTooLarge` when it holds more
    /// than `maxSize` bytes, also when it grows past them while being read.
    static Expected<QByteArray, PhoneError> read(const QString& path, qint64 maxSize);

    /// Creates or truncates the file and writes every byte. A link at the path is not followed and anything but a
    /// regular file is refused (a pipe could hold the caller forever); a new file is private to its owner.
    /// `unknown` when anything fails.
    static Expected<void, PhoneError> write(const QString& path, QByteArrayView bytes);
    /// As above, with `size` bytes made a chunk at a time: `fill(offset, chunk)` fills the whole chunk with the
    /// bytes from `offset`. Nothing is written for a negative size.
    static Expected<void, PhoneError> write(const QString& path, qint64 size,
                                            const std::function<void(qint64 offset, QByteArray& chunk)>& fill);
};

}  // namespace qv::phonescore
