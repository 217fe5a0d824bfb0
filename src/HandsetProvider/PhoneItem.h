#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "PhonesXPC/PhoneItemDTO.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qv::handsetprovider {

/// The file-domain vocabulary of the extension: item identifiers are texts, and the system's special containers keep
/// their raw identifiers.
namespace Containers {
QString root();
QString workingSet();
QString trash();
}  // namespace Containers

/// What the system may do with an item, in the file domain's raw bits.
namespace ItemCapabilities {
inline constexpr quint32 reading = 1;  // also enumerating a folder's contents
inline constexpr quint32 writing = 2;  // also adding children to a folder
inline constexpr quint32 reparenting = 4;
inline constexpr quint32 renaming = 8;
inline constexpr quint32 deleting = 32;
}  // namespace ItemCapabilities

/// The content version changes with the size or modification time; the metadata version with those, the parent
/// and the name.
struct ItemVersion {
    QByteArray content;
    QByteArray metadata;
    friend bool operator==(const ItemVersion&, const ItemVersion&) = default;
};

/// A file-domain item made from one agent record; a value, never updated.
class PhoneItem final {
public:
    explicit PhoneItem(const phonesxpc::PhoneItemDTO& record);

    const QString& itemIdentifier() const { return m_identifier; }
    const QString& parentItemIdentifier() const { return m_parent; }
    const QString& filename() const { return m_filename; }
    /// A MIME type: inode/directory for folders, application/octet-stream for unknown data.
    const QString& contentType() const { return m_contentType; }
    std::optional<qint64> documentSize() const { return m_size; }
    std::optional<qv::WallClock::time_point> contentModificationDate() const { return m_modified; }
    std::optional<qv::WallClock::time_point> creationDate() const { return m_created; }
    quint32 capabilities() const { return m_capabilities; }
    const ItemVersion& itemVersion() const { return m_version; }

    /// `raw` holds the phones model's capability bits; a storage never gets renamed, moved or deleted.
    static quint32 capabilities(qint64 raw, bool isFolder, bool isStorage);
    static ItemVersion version(const phonesxpc::PhoneItemDTO& record);
    /// "size|seconds", the seconds since 1970 in their shortest round-trip form with a fractional part.
    static QString contentText(const phonesxpc::PhoneItemDTO& record);
    /// The type a file of this name gets by its extension; folders are inode/directory.
    static QString contentTypeFor(const QString& name, bool isFolder);

private:
    QString m_identifier;
    QString m_parent;
    QString m_filename;
    QString m_contentType;
    std::optional<qint64> m_size;
    std::optional<qv::WallClock::time_point> m_modified;
    std::optional<qv::WallClock::time_point> m_created;
    quint32 m_capabilities = 0;
    ItemVersion m_version;
};

/// The root container of a phone's domain: readable only, versions fixed.
class PhoneRootItem final {
public:
    explicit PhoneRootItem(QString filename) : m_filename(std::move(filename)) {}

    QString itemIdentifier() const { return Containers::root(); }
    QString parentItemIdentifier() const { return Containers::root(); }
    const QString& filename() const { return m_filename; }
    QString contentType() const;
    quint32 capabilities() const { return ItemCapabilities::reading; }
    ItemVersion itemVersion() const { return {QByteArrayLiteral("1"), QByteArrayLiteral("1")}; }

private:
    QString m_filename;
};

/// A name for each capability bit set, in bit order: "reading", "writing", "reparenting", "renaming", "deleting".
QStringList capabilityNames(quint32 capabilities);

}  // namespace qv::handsetprovider
