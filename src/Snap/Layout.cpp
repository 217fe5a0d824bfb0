#include "Snap/Layout.h"

#include <QJsonObject>

#include "QuorvelleCore/Foundation/JsonOrder.h"

namespace qv::snap {

namespace {

Layout factory(const char* id, Grid grid, QList<Zone> zones)
{
    const QString name = QString::fromLatin1(id);
    return Layout{name, QStringLiteral("snap.layout.") + name, grid, std::move(zones), true};
}

}  // namespace

const QList<Layout>& Layout::factoryCatalog()
{
    // Written as the quotients the grid computes, so that they compare equal to its zones.
    static const QList<Layout> catalog = [] {
        const double third = 1.0 / 3.0;
        const double twoThirds = 2.0 / 3.0;
        const double seven = 7.0 / 10.0;
        const double three = 3.0 / 10.0;
        return QList<Layout>{
            factory("half-h", {2, 1}, {{0, 0, 0.5, 1}, {0.5, 0, 0.5, 1}}),
            factory("half-v", {1, 2}, {{0, 0, 1, 0.5}, {0, 0.5, 1, 0.5}}),
            factory("70-30-left", {10, 1}, {{0, 0, seven, 1}, {seven, 0, three, 1}}),
            factory("70-30-right", {10, 1}, {{0, 0, three, 1}, {three, 0, seven, 1}}),
            factory("half-left-two-right", {2, 2}, {{0, 0, 0.5, 1}, {0.5, 0, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}}),
            factory("half-right-two-left", {2, 2}, {{0.5, 0, 0.5, 1}, {0, 0, 0.5, 0.5}, {0, 0.5, 0.5, 0.5}}),
            factory("half-top-two-bottom", {2, 2}, {{0, 0, 1, 0.5}, {0, 0.5, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}}),
            factory("half-bottom-two-top", {2, 2}, {{0, 0.5, 1, 0.5}, {0, 0, 0.5, 0.5}, {0.5, 0, 0.5, 0.5}}),
            factory("thirds", {3, 1}, {{0, 0, third, 1}, {third, 0, third, 1}, {twoThirds, 0, third, 1}}),
            factory("quadrants", {2, 2},
                    {{0, 0, 0.5, 0.5}, {0.5, 0, 0.5, 0.5}, {0, 0.5, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}}),
            factory("50-25-25", {4, 1}, {{0, 0, 0.5, 1}, {0.5, 0, 0.25, 1}, {0.75, 0, 0.25, 1}}),
            factory("25-50-25", {4, 1}, {{0, 0, 0.25, 1}, {0.25, 0, 0.5, 1}, {0.75, 0, 0.25, 1}}),
            factory("25-25-50", {4, 1}, {{0, 0, 0.25, 1}, {0.25, 0, 0.25, 1}, {0.5, 0, 0.5, 1}}),
        };
    }();
    return catalog;
}

const QStringList& Layout::defaultEnabledIDs()
{
    static const QStringList ids{QStringLiteral("half-h"),
                                 QStringLiteral("70-30-left"),
                                 QStringLiteral("half-left-two-right"),
                                 QStringLiteral("half-top-two-bottom"),
                                 QStringLiteral("thirds"),
                                 QStringLiteral("quadrants")};
    return ids;
}

QJsonValue Layout::toJson() const
{
    return json::orderedObject({{QStringLiteral("id"), id},
                                {QStringLiteral("nameKey"), nameKey},
                                {QStringLiteral("grid"), json::encode(grid)},
                                {QStringLiteral("zones"), json::encode(zones)},
                                {QStringLiteral("isFactory"), isFactory}});
}

json::Decoded<Layout> Layout::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject o = value.toObject();
    auto id = json::member<QString>(o, u"id");
    if (!id)
        return Unexpected(id.error());
    auto nameKey = json::member<QString>(o, u"nameKey");
    if (!nameKey)
        return Unexpected(nameKey.error());
    auto grid = json::member<Grid>(o, u"grid");
    if (!grid)
        return Unexpected(grid.error());
    auto zones = json::member<QList<Zone>>(o, u"zones");
    if (!zones)
        return Unexpected(zones.error());
    auto isFactory = json::member<bool>(o, u"isFactory");
    if (!isFactory)
        return Unexpected(isFactory.error());
    return Layout{std::move(*id), std::move(*nameKey), *grid, std::move(*zones), *isFactory};
}

size_t qHash(const Layout& layout, size_t seed)
{
    return qHashMulti(seed, layout.id, layout.nameKey, layout.grid, layout.zones, layout.isFactory);
}

}  // namespace qv::snap
