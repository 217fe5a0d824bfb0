#pragma once

#include <deque>
#include <optional>

#include <QString>

#include "ExplorerCore/PlatformPaths.h"

namespace qv::explorer {

/// A window's place and its history. Paths are standardized; This computer is `ComputerLocation::url`. The parent
/// of "/" and of a volume's root (a folder directly inside a mount parent) is This computer when it can be
/// reached; otherwise "/" has none and a volume's root has its mount parent. This computer has no parent.
class NavigationState final {
public:
    static constexpr qsizetype historyLimit = 100;

    NavigationState(const QString& start, bool reachesComputer, PlatformPaths paths = PlatformPaths::system());

    const QString& current() const { return m_current; }
    bool canGoBack() const { return !m_back.empty(); }
    bool canGoForward() const { return !m_forward.empty(); }
    bool canGoUp() const { return parentOf(m_current).has_value(); }

    /// Nothing when the place is already current.
    void go(const QString& path);
    /// The new current place, or none with nothing changed when there is nowhere to go.
    std::optional<QString> back();
    std::optional<QString> forward();
    /// The parent as the rule above finds it; the current place itself, unchanged, when the parent equals it.
    std::optional<QString> up();

    std::optional<QString> parentOf(const QString& path) const;

private:
    void pushBack(const QString& path);

    QString m_current;
    bool m_reachesComputer = false;
    PlatformPaths m_paths;
    std::deque<QString> m_back;
    std::deque<QString> m_forward;
};

}  // namespace qv::explorer
