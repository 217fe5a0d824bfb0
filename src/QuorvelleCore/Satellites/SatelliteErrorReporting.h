#pragma once

#include <functional>
#include <optional>

#include <QMetaObject>

#include "QuorvelleCore/Foundation/Expected.h"

class QObject;

namespace qv {

/// A satellite module's last failed action, for its preferences pane: kept until the module is switched on
/// again.
class SatelliteErrorReporting {
public:
    virtual ~SatelliteErrorReporting() = default;

    virtual std::optional<SuiteError> lastFailure() const = 0;
    /// `handler` runs on `context`'s thread whenever `lastFailure` changes.
    virtual QMetaObject::Connection observeLastFailure(QObject* context, std::function<void()> handler) = 0;
};

}  // namespace qv
