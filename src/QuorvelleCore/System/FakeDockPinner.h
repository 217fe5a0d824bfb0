#pragma once

#include <QList>
#include <QString>

#include "QuorvelleCore/System/DockPinning.h"

namespace qv {

/// Records pins and unpins by bundle id, for tests of the satellite modules.
class FakeDockPinner final : public DockPinning {
public:
    struct Call {
        enum class Kind { pin, unpin };
        Kind kind;
        QString bundleID;
        bool operator==(const Call&) const = default;
    };

    QList<Call> calls;

    void pin(const SatelliteDescriptor& descriptor) override;
    void unpin(const SatelliteDescriptor& descriptor) override;
};

}  // namespace qv
