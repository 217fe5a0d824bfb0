#pragma once

#include <optional>

#include <QList>
#include <QString>

namespace qv::dockpreview {

/// The recent activations of applications, to tell which one was in front at a given moment (seconds on the
/// steady clock of input time stamps). Keeps the last `capacity` activations, in the order they were recorded.
class FrontmostHistory final {
public:
    static constexpr qsizetype capacity = 16;

    /// One entry: `current` in front since `at`.
    FrontmostHistory(std::optional<QString> current, double at);

    /// Neither de-duplicated nor sorted: the entry goes last.
    void activated(std::optional<QString> bundleID, double at);

    /// The newest entry not later than `at`; when there is none, or it names no application, the oldest entry
    /// kept, which may name none either.
    std::optional<QString> frontmost(double at) const;

    friend bool operator==(const FrontmostHistory&, const FrontmostHistory&) = default;

private:
    struct Entry {
        std::optional<QString> bundleID;
        double since = 0;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    QList<Entry> m_entries;
};

}  // namespace qv::dockpreview
