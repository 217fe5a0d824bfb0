#pragma once

#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include "QuorvelleCore/Foundation/Json.h"
#include "Snap/Grid.h"
#include "Snap/Zone.h"

namespace qv::snap {

/// A named arrangement of zones on a grid. A zone is addressed by its index in `zones` everywhere, so their order
/// matters. Stored as {"id", "nameKey", "grid", "zones", "isFactory"}, written in that order, every key required.
struct Layout {
    QString id;
    /// The localization key of a built-in layout's name; the name the user typed for a custom one.
    QString nameKey;
    Grid grid;
    QList<Zone> zones;
    bool isFactory = false;

    /// The 13 built-in layouts, made once; the same list on every call.
    static const QList<Layout>& factoryCatalog();
    /// The identifiers enabled on a fresh installation.
    static const QStringList& defaultEnabledIDs();

    QJsonValue toJson() const;
    static json::Decoded<Layout> fromJson(const QJsonValue& value);

    bool operator==(const Layout&) const = default;
};

size_t qHash(const Layout& layout, size_t seed = 0);

}  // namespace qv::snap
