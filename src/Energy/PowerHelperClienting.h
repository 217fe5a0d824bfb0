#pragma once

#include <array>
#include <chrono>
#include <optional>

#include <QObject>
#include <QString>

#include "PowerHelperCore/HelperStatus.h"
#include "PowerHelperCore/KeepAwakeRequest.h"

namespace qv::energy {

/// What the client hands its owner: a status reply, a loss, or the daemon's version answer.
struct PowerHelperClientEvent {
    enum class Kind { status, unreachable, version };

    Kind kind = Kind::unreachable;
    /// For `status`.
    std::optional<powerhelper::HelperStatus> status;
    /// The reason of `unreachable`.
    QString reason;
    /// For `version`.
    qint64 protocolVersion = 0;
    QString build;

    static PowerHelperClientEvent ofStatus(const powerhelper::HelperStatus& status)
    {
        return {Kind::status, status, {}, 0, {}};
    }
    static PowerHelperClientEvent ofUnreachable(const QString& reason) { return {Kind::unreachable, {}, reason, 0, {}}; }
    static PowerHelperClientEvent ofVersion(qint64 version, const QString& build)
    {
        return {Kind::version, {}, {}, version, build};
    }

    friend bool operator==(const PowerHelperClientEvent&, const PowerHelperClientEvent&) = default;
};

/// Delays between reconnect attempts: 1, 2, 5, 10, 20, then 30 s for every further one.
struct ReconnectBackoff {
    static constexpr std::array<std::chrono::seconds, 6> delays{std::chrono::seconds(1), std::chrono::seconds(2),
                                                                 std::chrono::seconds(5), std::chrono::seconds(10),
                                                                 std::chrono::seconds(20), std::chrono::seconds(30)};
    qint64 attempt = 0;

    /// The delay of this attempt; the next call gives the next one.
    std::chrono::milliseconds next();
    friend bool operator==(const ReconnectBackoff&, const ReconnectBackoff&) = default;
};

/// A third of the lease, so that two renewals may be lost before the lease runs out.
std::chrono::milliseconds renewalInterval(const powerhelper::KeepAwakeRequest& request);

/// The keep-awake module's link to the daemon: holds one request, renews it and re-establishes it. Main thread
/// only; events come from the event loop, never from inside `hold()` or `release()`.
class PowerHelperClienting : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PowerHelperClienting() override;

    virtual bool isHolding() const = 0;
    virtual void hold(const powerhelper::KeepAwakeRequest& request) = 0;
    virtual void release() = 0;

Q_SIGNALS:
    void eventOccurred(const qv::energy::PowerHelperClientEvent& event);
};

}  // namespace qv::energy
