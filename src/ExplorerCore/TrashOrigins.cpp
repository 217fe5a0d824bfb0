#include "ExplorerCore/TrashOrigins.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include "ExplorerCore/FilePath.h"

namespace qv::explorer {

namespace {

QSet<QString> normalizedSet(const QStringList& paths)
{
    QSet<QString> set;
    for (const QString& path : paths)
        set.insert(FilePath::normalize(path));
    return set;
}

}  // namespace

void TrashOrigins::record(const QList<TrashedItem>& items)
{
    for (const TrashedItem& item : items) {
        const QString key = FilePath::normalize(item.inTrash);
        m_pairs.removeIf([&](const Pair& p) { return p.inTrash == key; });
        m_pairs.append(Pair{key, FilePath::normalize(item.original)});
    }
    if (m_pairs.size() > limit)
        m_pairs.remove(0, m_pairs.size() - limit);
}

std::optional<QString> TrashOrigins::origin(const QString& inTrash) const
{
    const QString key = FilePath::normalize(inTrash);
    for (auto it = m_pairs.crbegin(); it != m_pairs.crend(); ++it)
        if (it->inTrash == key)
            return it->original;
    return std::nullopt;
}

bool TrashOrigins::canRestore(const QStringList& inTrash) const
{
    return std::any_of(inTrash.begin(), inTrash.end(), [&](const QString& p) { return origin(p).has_value(); });
}

QList<TrashedItem> TrashOrigins::restorable(const QStringList& inTrash) const
{
    QList<TrashedItem> items;
    for (const QString& path : inTrash)
        if (const auto original = origin(path))
            items.append(TrashedItem{*original, path});
    return items;
}

void TrashOrigins::forget(const QStringList& inTrash)
{
    const QSet<QString> gone = normalizedSet(inTrash);
    m_pairs.removeIf([&](const Pair& p) { return gone.contains(p.inTrash); });
}

void TrashOrigins::prune(const QStringList& keeping)
{
    const QSet<QString> keep = normalizedSet(keeping);
    m_pairs.removeIf([&](const Pair& p) { return !keep.contains(p.inTrash); });
}

void TrashOrigins::prune(const QStringList& keeping, const QStringList& within)
{
    const QSet<QString> keep = normalizedSet(keeping);
    QStringList roots;
    for (const QString& folder : within) {
        roots.append(FilePath::normalize(folder) + u'/');
    }
    m_pairs.removeIf([&](const Pair& p) {
        const bool inside =
            std::any_of(roots.begin(), roots.end(), [&](const QString& root) { return p.inTrash.startsWith(root); });
        return inside && !keep.contains(p.inTrash);
    });
}

QJsonValue TrashOrigins::toJson() const
{
    QJsonArray pairs;
    for (const Pair& p : m_pairs)
        pairs.append(QJsonObject{{QStringLiteral("inTrash"), p.inTrash}, {QStringLiteral("original"), p.original}});
    return QJsonObject{{QStringLiteral("pairs"), pairs}};
}

json::Decoded<TrashOrigins> TrashOrigins::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject object = value.toObject();
    const auto it = object.constFind(u"pairs");
    if (it == object.constEnd())
        return Unexpected(json::missingKey(u"pairs"));
    if (!it->isArray())
        return Unexpected(json::typeMismatch("lista", *it));
    QList<Pair> pairs;
    for (const QJsonValue& element : it->toArray()) {
        if (!element.isObject())
            return Unexpected(json::typeMismatch("objeto", element));
        const QJsonObject pair = element.toObject();
        auto inTrash = json::member<QString>(pair, u"inTrash");
        if (!inTrash)
            return Unexpected(inTrash.error());
        auto original = json::member<QString>(pair, u"original");
        if (!original)
            return Unexpected(original.error());
        pairs.append(Pair{std::move(*inTrash), std::move(*original)});
    }
    return TrashOrigins(std::move(pairs));
}

}  // namespace qv::explorer
