#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "PhonesCore/PhoneKind.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::phones {

/// Where everything of a phone domain lies. Texts become bytes through `qv::FileNameCodec`.
struct DomainLocations {
    /// `$XDG_RUNTIME_DIR` when set and absolute; without it nothing is registered.
    std::optional<QString> runtimeDirectory;
    /// `SatelliteLocations::dataHome()` and `cacheHome()`.
    QString dataHome;
    QString cacheHome;
    /// The phone file-domain program.
    QString program;

    /// This process's folders and the installed program, read now.
    static DomainLocations standard();

    /// `fileStem(serial)` when that is at most 200 bytes without control characters, else the first 32 hexadecimal
    /// digits of the serial's SHA-256: one folder name, never hidden, never a path.
    static QString stem(const QString& serial);

    /// `<runtime>/quorvelle/phones`, where the mounts and their sockets lie; none without a runtime folder.
    std::optional<QString> phonesFolder() const;
    std::optional<QString> mountPath(const QString& serial) const;
    std::optional<QString> socketPath(const QString& serial) const;
    /// `<data>/Quorvelle/Phones/Domains`, the registry's folder and each domain's state folder's parent.
    QString domainsFolder() const;
    QString registryPath() const;
    /// `<data>/Quorvelle/Phones/Domains/Quorvelle-<stem>`: the program's state folder, its staged files in "pending".
    QString stateFolder(const QString& serial) const;
    QString pendingFolder(const QString& serial) const;
    /// `<cache>/quorvelle/phones/Quorvelle-<stem>`: the fetched contents.
    QString cacheFolder(const QString& serial) const;
    /// `<data>/Quorvelle/Phones/Preserved`, where a removed domain's unsent files go.
    QString preservedFolder() const;
};

/// The error domains and codes the phone domains answer with: the platform's (no such file, corrupt file, write
/// failed, write refused) and the file domain's (provider not found, server unreachable, no such item).
namespace DomainErrors {
inline const QString cocoaDomain = QStringLiteral("NSCocoaErrorDomain");
inline const QString fileProviderDomain = QStringLiteral("NSFileProviderErrorDomain");
inline constexpr qint64 noSuchFile = 4;
inline constexpr qint64 corruptFile = 259;
inline constexpr qint64 writeFailed = 512;
inline constexpr qint64 writeRefused = 513;
inline constexpr qint64 providerNotFound = -2001;
inline constexpr qint64 serverUnreachable = -1004;
inline constexpr qint64 noSuchItem = -1005;
}  // namespace DomainErrors

/// One registered phone domain.
struct DomainEntry {
    QString serial;
    QString displayName;
    phonescore::PhoneKind kind = phonescore::PhoneKind::android;
    QString mountPath;
    QString socketPath;
    /// The program last started for it: a hint for a later agent, never signalled unchecked.
    qint64 pid = 0;

    bool operator==(const DomainEntry&) const = default;
};

/// The registry file: a JSON array of entries {"serial", "displayName", "kind", "mountPath", "socketPath", "pid"},
/// in registration order, in a folder that is the user's alone (0700), the file 0600, replaced atomically. Blocking;
/// the caller orders its reads and writes.
class DomainRegistry final {
public:
    DomainRegistry() = delete;

    /// A missing file is an empty registry; a file that cannot be read or does not decode is the reason.
    [[nodiscard]] static Expected<QList<DomainEntry>, QString> read(const QString& path);
    [[nodiscard]] static Expected<void, QString> write(const QString& folder, const QString& path,
                                                       const QList<DomainEntry>& entries);
    /// Moves a damaged file aside under a free name beside it ("registry.json.damaged", then " 2"...); the new
    /// name, or none when it could not be moved.
    static std::optional<QString> setAside(const QString& path);
};

}  // namespace qv::phones
