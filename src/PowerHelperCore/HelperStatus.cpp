#include "PowerHelperCore/HelperStatus.h"

#include <QHashFunctions>

#include "PowerHelperCore/CborFields.h"

namespace qv::powerhelper {

HelperReason HelperReason::fromArchiveName(const QString& name, qint32 code)
{
    const auto kind = qv::enumFromString<Kind>(name);
    if (!kind)
        return of(Kind::noRequest);
    return *kind == Kind::mechanismRefused ? refused(code) : of(*kind);
}

QString HelperReason::archiveName() const
{
    return qv::rawString(kind);
}

QCborMap HelperStatus::toCbor() const
{
    QCborMap map;
    map.insert(QStringLiteral("engaged"), m_engaged);
    map.insert(QStringLiteral("reason"), m_reason.archiveName());
    if (m_reason.kind == HelperReason::Kind::mechanismRefused)
        map.insert(QStringLiteral("code"), qint64(m_reason.code));
    map.insert(QStringLiteral("mechanism"), qv::rawString(m_mechanism));
    map.insert(QStringLiteral("build"), m_build);
    return map;
}

std::optional<HelperStatus> HelperStatus::fromCbor(const QCborMap& map)
{
    const auto mechanismName = cbor::textAt(map, QStringLiteral("mechanism"));
    if (!mechanismName)
        return std::nullopt;
    const auto mechanism = qv::enumFromString<HelperMechanism>(*mechanismName);
    if (!mechanism)
        return std::nullopt;
    const QString reasonName = cbor::textAt(map, QStringLiteral("reason")).value_or(QString());
    const qint32 code = cbor::int32At(map, QStringLiteral("code")).value_or(0);
    return HelperStatus(cbor::boolAt(map, QStringLiteral("engaged")).value_or(false),
                        HelperReason::fromArchiveName(reasonName, code), *mechanism,
                        cbor::textAt(map, QStringLiteral("build")).value_or(QString()));
}

size_t qHash(const HelperStatus& status, size_t seed)
{
    return qHashMulti(seed, status.engaged(), status.reason().archiveName(), qv::rawString(status.mechanism()),
                      status.build());
}

}  // namespace qv::powerhelper
