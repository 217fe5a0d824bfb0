#pragma once

#include <utility>

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace qv::json {

/// An object whose members `toBytes` writes in the order given here, at any depth, for stored forms that fix their
/// order of keys; every other object comes out in key order. QJsonObject keeps its members sorted and holds no order
/// of its own, so the order travels in one hidden member (the key names under a key that starts with U+0000) that
/// `toBytes` leaves out: write such an object only through `toBytes` (and so `RecordCoding`). Reading is unchanged,
/// and no reader depends on the order. A member inserted later comes out after the ordered ones, in key order.
QJsonObject orderedObject(const QList<std::pair<QString, QJsonValue>>& members);

}  // namespace qv::json
