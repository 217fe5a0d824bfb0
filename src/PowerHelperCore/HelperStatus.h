#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QCborMap>
#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::powerhelper {

/// Why the daemon's sleep block is or is not engaged.
struct HelperReason {
    enum class Kind {
        mechanismRefused,
        noRequest,
        leaseExpired,
        onAC,
        batteryAboveFloor,
        batteryAtFloor,
        batteryNotAllowed,
        onUPS,
        unknownSource,
        thermal,
    };

    Kind kind = Kind::noRequest;
    /// The refusal's code for `mechanismRefused` (-1 could not ask, -2 timed out, -3 read back wrong, > 0 the
    /// answer's code); 0 otherwise.
    qint32 code = 0;

    static HelperReason of(Kind kind) { return {kind, 0}; }
    static HelperReason refused(qint32 code) { return {Kind::mechanismRefused, code}; }
    /// Every unknown name, the empty one included, is `noRequest`; the code counts only for "mechanismRefused".
    static HelperReason fromArchiveName(const QString& name, qint32 code);

    QString archiveName() const;
    /// True for `onAC` and `batteryAboveFloor` only.
    bool holds() const { return kind == Kind::onAC || kind == Kind::batteryAboveFloor; }

    bool operator==(const HelperReason& other) const
    {
        return kind == other.kind && (kind != Kind::mechanismRefused || code == other.code);
    }
};

/// How sleep is blocked. The daemon always reports `pmset`, its one system-wide block.
enum class HelperMechanism { assertion, rootDomain, pmset };

/// The daemon's status as it crosses to the agent.
class HelperStatus final {
public:
    HelperStatus(bool engaged, HelperReason reason, HelperMechanism mechanism, QString build)
        : m_engaged(engaged), m_reason(reason), m_mechanism(mechanism), m_build(std::move(build))
    {
    }

    bool engaged() const { return m_engaged; }
    HelperReason reason() const { return m_reason; }
    HelperMechanism mechanism() const { return m_mechanism; }
    const QString& build() const { return m_build; }

    /// "engaged", "reason", "code" (only for `mechanismRefused`), "mechanism", "build", in this order.
    QCborMap toCbor() const;
    /// No record when "mechanism" is missing, not text or not one of the three names. A missing or mistyped
    /// "reason" or "build" reads as empty, "engaged" as false, "code" (32-bit) as 0.
    static std::optional<HelperStatus> fromCbor(const QCborMap& map);

    bool operator==(const HelperStatus&) const = default;

private:
    bool m_engaged;
    HelperReason m_reason;
    HelperMechanism m_mechanism;
    QString m_build;
};

size_t qHash(const HelperStatus& status, size_t seed = 0);

}  // namespace qv::powerhelper

template <>
struct qv::EnumTraits<qv::powerhelper::HelperReason::Kind> {
    using K = qv::powerhelper::HelperReason::Kind;
    static constexpr std::array<EnumEntry<K, std::string_view>, 10> entries{{
        {K::mechanismRefused, "mechanismRefused"},
        {K::noRequest, "noRequest"},
        {K::leaseExpired, "leaseExpired"},
        {K::onAC, "onAC"},
        {K::batteryAboveFloor, "batteryAboveFloor"},
        {K::batteryAtFloor, "batteryAtFloor"},
        {K::batteryNotAllowed, "batteryNotAllowed"},
        {K::onUPS, "onUPS"},
        {K::unknownSource, "unknownSource"},
        {K::thermal, "thermal"},
    }};
};

template <>
struct qv::EnumTraits<qv::powerhelper::HelperMechanism> {
    using M = qv::powerhelper::HelperMechanism;
    static constexpr std::array<EnumEntry<M, std::string_view>, 3> entries{{
        {M::assertion, "assertion"},
        {M::rootDomain, "rootDomain"},
        {M::pmset, "pmset"},
    }};
};
