#pragma once

#include <QJsonValue>

#include "QuorvelleCore/Foundation/Json.h"

namespace qv::clipboard {

/// A share of physical memory held between a floor and a cap; the floor wins over the cap.
struct MemoryBudget {
    /// A fraction (0.02 is 2 %).
    double percentOfPhysical = 0.02;
    qint64 absoluteCapBytes = 314572800;
    qint64 absoluteFloorBytes = 20971520;

    /// The share capped, then floored, truncated toward zero. A share that is not a number gives the floor.
    qint64 effectiveBytes(quint64 physicalMemory) const;

    /// The three keys in this order.
    QJsonValue toJson() const;
    /// All three keys are required.
    static json::Decoded<MemoryBudget> fromJson(const QJsonValue& value);

    bool operator==(const MemoryBudget&) const = default;
};

}  // namespace qv::clipboard
