#pragma once

#include <QString>

namespace qv {

/// The entries of the dock's favourites: desktop-file ids.
struct DockPersistentApps {
    /// "<bundle id>.desktop", the entry written for a document application.
    static QString entry(const QString& bundleID);
    static bool matches(const QString& entry, const QString& bundleID);
};

}  // namespace qv
