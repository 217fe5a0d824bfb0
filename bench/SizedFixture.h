#pragma once

// Fixtures of several sizes for the benchmarks that measure the cost per entry.

#include <map>
#include <memory>

#include <QByteArray>
#include <QTemporaryDir>

#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace qv::bench {

/// A temporary folder for `count` entries, filled by `fill(folder, count)` (the folder's native path) at first use
/// and removed at exit. Each call site (each `fill`) has folders of its own.
template <class Fill>
const QTemporaryDir& folderFor(int count, Fill fill)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> made;
    auto& dir = made[count];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        fill(FileNameCodec::encode(dir->path()), count);
    }
    return *dir;
}

}  // namespace qv::bench
