#pragma once

#include <dirent.h>
#include <memory>

#include <QByteArray>

namespace qv::explorer {

/// An open directory stream; closing it closes the descriptor it reads through.
using DirectoryStream = std::unique_ptr<DIR, int (*)(DIR*)>;

/// A stream over a copy of the folder descriptor `fd`, so that `fd` stays open for the caller's `*at` calls.
/// Null on failure, with `errno` as the failed call set it.
DirectoryStream streamOver(int fd);

/// A stream over the folder at `path`, opened with `O_DIRECTORY` and `extraFlags`. Null on failure, with `errno`
/// as the failed call set it.
DirectoryStream openStream(const QByteArray& path, int extraFlags = 0);

}  // namespace qv::explorer
