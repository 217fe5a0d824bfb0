#pragma once

#include <optional>

#include <QString>

namespace qv::explorer {

/// POSIX ownership and mode of one item; a member is absent where the system names none.
struct FileAttributes {
    std::optional<int> posixPermissions;
    std::optional<QString> ownerName;
    std::optional<QString> groupName;

    bool operator==(const FileAttributes&) const = default;
};

}  // namespace qv::explorer
