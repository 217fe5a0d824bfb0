#pragma once

#include <QString>

namespace qv::explorer {

/// One crumb of the path bar: the machine, a folder, or the selected file at the end.
struct PathCrumb {
    QString title;
    QString url;
    bool isFile = false;

    bool operator==(const PathCrumb&) const = default;
};

}  // namespace qv::explorer
