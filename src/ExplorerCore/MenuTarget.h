#pragma once

#include <QStringList>

namespace qv::explorer {

/// What a context menu acts on: files, a folder, a volume, several items with a volume, the shown folder's empty
/// area, or the trash. Paths are absolute.
struct MenuTarget {
    enum class Kind { file, folder, volume, volumes, emptyArea, trash };

    Kind kind = Kind::emptyArea;
    QStringList paths;

    static MenuTarget file(QStringList paths) { return {Kind::file, std::move(paths)}; }
    static MenuTarget folder(const QString& path) { return {Kind::folder, {path}}; }
    static MenuTarget volume(const QString& path) { return {Kind::volume, {path}}; }
    static MenuTarget volumes(QStringList paths) { return {Kind::volumes, std::move(paths)}; }
    static MenuTarget emptyArea(const QString& path) { return {Kind::emptyArea, {path}}; }
    static MenuTarget trash(const QString& path) { return {Kind::trash, {path}}; }
    bool operator==(const MenuTarget&) const = default;
};

}  // namespace qv::explorer
