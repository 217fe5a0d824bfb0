#pragma once

#include <QObject>

namespace qv::agent {

/// User notices about updates. This build ships no update feed, so no notice can be delivered.
class UpdateNotifier final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    bool isSystemDeliveryPossible() const { return false; }

Q_SIGNALS:
    /// The user clicked an update-available notice.
    void availableClicked();
};

/// The software-update controller. Without a feed and signing key it never starts and never offers a
/// version.
class UpdateController final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    bool isAvailable() const { return false; }
    void start() {}
};

}  // namespace qv::agent
