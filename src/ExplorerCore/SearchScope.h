#pragma once

#include <QString>

namespace qv::explorer {

/// Where a search looks: one folder and everything below it, or the whole computer (the walk starts at "/").
class SearchScope final {
public:
    static SearchScope folder(const QString& path) { return SearchScope(path); }
    static SearchScope wholeMac() { return SearchScope(); }

    bool isWholeMac() const { return m_folder.isEmpty(); }
    /// The folder, "/" for the whole computer.
    QString startPath() const { return isWholeMac() ? QStringLiteral("/") : m_folder; }

    bool operator==(const SearchScope&) const = default;

private:
    SearchScope() = default;
    explicit SearchScope(QString folder) : m_folder(folder.isEmpty() ? QStringLiteral("/") : std::move(folder)) {}

    QString m_folder;
};

}  // namespace qv::explorer
