#include "Phones/DomainRegistry.h"

#include <cerrno>

#include <fcntl.h>
#include <stdio.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "ExplorerCore/PlatformPaths.h"
#include "Phones/HandsetProviderInstall.h"
#include "Phones/IdentityStore.h"
#include "Phones/PhonesFiles.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/PosixFiles.h"
#include "QuorvelleCore/Foundation/Sha256.h"
#include "QuorvelleCore/Satellites/SatelliteLocations.h"

namespace qv::phones {

namespace {

constexpr qsizetype kMaxStemBytes = 200;
// Far beyond any number of phones one user plugs in; a larger file is damage.
constexpr qsizetype kMaxEntries = 4096;
constexpr qint64 kMaxPid = qint64(1) << 22;

QString domainName(const QString& serial)
{
    return QLatin1String(explorer::PlatformPaths::phoneDomainPrefix) + DomainLocations::stem(serial);
}

std::optional<QString> absolute(const QString& path)
{
    if (path.isEmpty() || !path.startsWith(u'/'))
        return std::nullopt;
    return path;
}

}  // namespace

DomainLocations DomainLocations::standard()
{
    return DomainLocations{absolute(qEnvironmentVariable("XDG_RUNTIME_DIR")), SatelliteLocations::dataHome(),
                           SatelliteLocations::cacheHome(), installedHandsetProviderPath()};
}

QString DomainLocations::stem(const QString& serial)
{
    const QString stem = IdentityStore::fileStem(serial);
    const QByteArray bytes = FileNameCodec::encode(stem);
    bool control = false;
    for (const char c : bytes)
        control = control || uchar(c) < 0x20 || uchar(c) == 0x7f;
    if (bytes.size() <= kMaxStemBytes && !control)
        return stem;
    return Sha256::hex(serial.toUtf8()).left(32);
}

std::optional<QString> DomainLocations::phonesFolder() const
{
    if (!runtimeDirectory)
        return std::nullopt;
    return *runtimeDirectory + u'/' + QLatin1String(explorer::PlatformPaths::phonesParentComponent) + u'/'
           + QLatin1String(explorer::PlatformPaths::phonesComponent);
}

std::optional<QString> DomainLocations::mountPath(const QString& serial) const
{
    const auto folder = phonesFolder();
    if (!folder)
        return std::nullopt;
    return *folder + u'/' + domainName(serial);
}

std::optional<QString> DomainLocations::socketPath(const QString& serial) const
{
    const auto mount = mountPath(serial);
    if (!mount)
        return std::nullopt;
    return *mount + QStringLiteral(".sock");
}

QString DomainLocations::domainsFolder() const
{
    return dataHome + QStringLiteral("/Quorvelle/Phones/Domains");
}

QString DomainLocations::registryPath() const
{
    return domainsFolder() + QStringLiteral("/registry.json");
}

QString DomainLocations::stateFolder(const QString& serial) const
{
    return domainsFolder() + u'/' + domainName(serial);
}

QString DomainLocations::pendingFolder(const QString& serial) const
{
    return stateFolder(serial) + QStringLiteral("/pending");
}

QString DomainLocations::cacheFolder(const QString& serial) const
{
    return cacheHome + QStringLiteral("/quorvelle/phones/") + domainName(serial);
}

QString DomainLocations::preservedFolder() const
{
    return dataHome + QStringLiteral("/Quorvelle/Phones/Preserved");
}

Expected<QList<DomainEntry>, QString> DomainRegistry::read(const QString& path)
{
    if (!posix::pathExists(path))
        return QList<DomainEntry>();
    const auto bytes = PhonesFiles::read(path);
    if (!bytes)
        return Unexpected(QStringLiteral("ilegível"));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return Unexpected(error.errorString());
    if (!document.isArray() || document.array().size() > kMaxEntries)
        return Unexpected(QStringLiteral("não é uma lista de domínios"));
    QList<DomainEntry> entries;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject o = value.toObject();
        const auto kind = enumFromString<phonescore::PhoneKind>(o.value(u"kind").toString());
        const QJsonValue pid = o.value(u"pid");
        DomainEntry entry{o.value(u"serial").toString(),
                          o.value(u"displayName").toString(),
                          kind.value_or(phonescore::PhoneKind::android),
                          o.value(u"mountPath").toString(),
                          o.value(u"socketPath").toString(),
                          0};
        // Bounded before the cast: a pid is far below 2^22.
        if (!value.isObject() || !kind || entry.serial.isEmpty() || !entry.mountPath.startsWith(u'/')
            || !entry.socketPath.startsWith(u'/') || !pid.isDouble() || pid.toDouble() < 0
            || pid.toDouble() >= double(kMaxPid))
            return Unexpected(QStringLiteral("entrada inválida"));
        entry.pid = qint64(pid.toDouble());
        for (const DomainEntry& earlier : entries) {
            if (earlier.serial == entry.serial)
                return Unexpected(QStringLiteral("domínio repetido"));
        }
        entries.append(std::move(entry));
    }
    return entries;
}

Expected<void, QString> DomainRegistry::write(const QString& folder, const QString& path,
                                              const QList<DomainEntry>& entries)
{
    QJsonArray array;
    for (const DomainEntry& entry : entries) {
        array.append(QJsonObject{{QStringLiteral("serial"), entry.serial},
                                 {QStringLiteral("displayName"), entry.displayName},
                                 {QStringLiteral("kind"), rawString(entry.kind)},
                                 {QStringLiteral("mountPath"), entry.mountPath},
                                 {QStringLiteral("socketPath"), entry.socketPath},
                                 {QStringLiteral("pid"), double(entry.pid)}});
    }
    return PhonesFiles::writeAtomically(folder, path, QJsonDocument(array).toJson(QJsonDocument::Indented));
}

std::optional<QString> DomainRegistry::setAside(const QString& path)
{
    const QByteArray from = FileNameCodec::encode(path);
    for (int n = 1; n < 1000; ++n) {
        const QString candidate =
            path + QStringLiteral(".damaged") + (n == 1 ? QString() : QStringLiteral(" %1").arg(n));
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, FileNameCodec::encode(candidate).constData(),
                        RENAME_NOREPLACE)
            == 0)
            return candidate;
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace qv::phones
