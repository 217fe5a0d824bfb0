#pragma once

namespace qv {

/// The user's answer when an open document's file changed on disk.
enum class DiskChangeAnswer {
    reload,    ///< read the file again, giving up what is in memory
    keepMine,  ///< keep the version in memory
    cancel,    ///< decide nothing now
};

}  // namespace qv
