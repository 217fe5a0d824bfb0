#pragma once

#include <optional>

#include <QByteArray>
#include <QCborMap>
#include <QHashFunctions>
#include <QString>

#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qv::phonesxpc {

/// One file, folder or storage of a phone as it crosses to the extension. Immutable once built. On the wire a CBOR
/// map: "id", "parentID", "name" (text, required), "isFolder" (Bool, false when missing), "size" (integer, only when
/// known), "modified" and "created" (doubles of seconds since 2001-01-01, only when known) and "capabilities"
/// (integer, 0 when missing).
class PhoneItemDTO final {
public:
    PhoneItemDTO(QString id, QString parentID, QString name, bool isFolder, std::optional<qint64> size,
                 std::optional<qv::WallClock::time_point> modified, std::optional<qv::WallClock::time_point> created,
                 qint64 capabilitiesRawValue);

    const QString& id() const { return m_id; }
    const QString& parentID() const { return m_parentID; }
    const QString& name() const { return m_name; }
    bool isFolder() const { return m_isFolder; }
    std::optional<qint64> size() const { return m_size; }
    std::optional<qv::WallClock::time_point> modified() const { return m_modified; }
    std::optional<qv::WallClock::time_point> created() const { return m_created; }
    qint64 capabilitiesRawValue() const { return m_capabilities; }

    QCborMap toCbor() const;
    /// Refuses, naming the key, a required text missing or of another type, and any present key of another type
    /// ("size" must be an integer from 0 up, dates doubles, "isFolder" a Bool, "capabilities" an integer). A date
    /// outside what a time point holds reads as absent. Keys of no meaning here are passed over.
    [[nodiscard]] static qv::Expected<PhoneItemDTO, QString> fromCbor(const QCborMap& map);
    /// The record in one CBOR item's bytes; refuses bytes that are not exactly one well-formed map.
    [[nodiscard]] static qv::Expected<PhoneItemDTO, QString> fromCborBytes(const QByteArray& bytes);

    /// "PhoneItemDTO(" id ", pasta)" for a folder, ", arquivo)" for a file.
    QString description() const;

    friend bool operator==(const PhoneItemDTO&, const PhoneItemDTO&) = default;

private:
    QString m_id;
    QString m_parentID;
    QString m_name;
    bool m_isFolder = false;
    std::optional<qint64> m_size;
    std::optional<qv::WallClock::time_point> m_modified;
    std::optional<qv::WallClock::time_point> m_created;
    qint64 m_capabilities = 0;
};

/// The hash of the identifier alone: records equal in id but not in other fields may share a bucket.
inline size_t qHash(const PhoneItemDTO& item, size_t seed = 0) noexcept
{
    return ::qHash(item.id(), seed);
}

}  // namespace qv::phonesxpc
