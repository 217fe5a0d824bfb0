#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

namespace qv::explorer {

/// One quick action: a desktop entry of the quick-actions folder that runs a program on selected files.
struct QuickAction {
    /// The type that stands for any item.
    static constexpr char anyItemType[] = "application/octet-stream";
    /// Whether the first MIME type is the second or inherits from it.
    using Conforms = std::function<bool(const QString& type, const QString& to)>;

    /// The desktop entry's path.
    QString url;
    QString title;
    /// MIME types the action takes.
    QStringList sendFileTypes;
    /// The Exec line split into arguments, field codes still in place.
    QStringList exec;

    /// Whether the action takes every item: false without items or types; an item's type, none taken as any
    /// item, must equal one of the action's types, or conform to one, unless the action takes any item.
    bool accepts(const QList<std::optional<QString>>& types, const Conforms& conforms) const;
    /// MIME inheritance of the shared MIME database.
    static bool mimeConforms(const QString& type, const QString& to);
    bool operator==(const QuickAction&) const = default;
};

}  // namespace qv::explorer
