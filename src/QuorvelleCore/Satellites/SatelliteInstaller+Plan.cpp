// The file side of the installer: locations, versions, integrity, the plan and the copy into place.
#include "QuorvelleCore/Satellites/SatelliteInstaller.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/PosixFiles.h"
#include "QuorvelleCore/Satellites/ApplicationBundle.h"
#include "QuorvelleCore/Satellites/BundleManifest.h"
#include "QuorvelleCore/Satellites/FolderSwap.h"
#include "QuorvelleCore/Satellites/SatelliteDesktopEntry.h"

namespace qv {

namespace {

SatelliteInstallError installFailed(const QString& name)
{
    return {SatelliteInstallError::Kind::installFailed, name};
}

void registerInstalled(const SatelliteDescriptor& d, const SatelliteLocations& l, const QString& location)
{
    // Like a refused registration elsewhere, a desktop entry that cannot be written fails nothing: the
    // application is installed and opens from the agent all the same.
    SatelliteDesktopEntry::write(d, ApplicationBundle{location}, l.applicationsFolder);
}

}  // namespace

QStringList SatelliteInstaller::candidateInstallURLs(const SatelliteDescriptor& d, const SatelliteLocations& l)
{
    return {l.systemPath(d), installURL(d, l, false)};
}

QString SatelliteInstaller::installURL(const SatelliteDescriptor& d, const SatelliteLocations& l,
                                       bool applicationsWritable)
{
    return applicationsWritable ? l.systemPath(d) : l.userPath(d);
}

QString SatelliteInstaller::embeddedURL(const SatelliteDescriptor& d, const SatelliteLocations& l)
{
    return l.embeddedPath(d);
}

std::optional<BundleVersion> SatelliteInstaller::version(const QString& bundlePath)
{
    const auto info = ApplicationBundle{bundlePath}.infoDictionary();
    if (!info)
        return std::nullopt;
    return BundleVersion::fromInfoDictionary(*info);
}

bool SatelliteInstaller::hasExecutable(const QString& bundlePath)
{
    const auto executable = ApplicationBundle{bundlePath}.executablePath();
    if (!executable)
        return false;
    struct stat st {};
    const QByteArray path = qv::FileNameCodec::encode(*executable);
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.constData(), X_OK) == 0;
}

bool SatelliteInstaller::isIntact(const QString& installed, const QString& embedded)
{
    if (!hasExecutable(installed))
        return false;
    // Without a usable manifest of its own the embedded copy gives nothing to compare with.
    const auto embeddedBytes = BundleManifest::readBytes(embedded);
    if (!embeddedBytes)
        return true;
    const auto manifest = BundleManifest::fromBytes(*embeddedBytes);
    if (!manifest || !manifest->matches(embedded))
        return true;
    const auto installedBytes = BundleManifest::readBytes(installed);
    if (!installedBytes || *installedBytes != *embeddedBytes)
        return false;
    return manifest->matches(installed);
}

std::optional<SatelliteInstaller::InstalledCopy> SatelliteInstaller::installedCopy(const SatelliteDescriptor& d,
                                                                                   const SatelliteLocations& l)
{
    QList<InstalledCopy> readable;
    for (const QString& location : candidateInstallURLs(d, l)) {
        if (auto v = version(location))
            readable.append({location, *v});
    }
    if (readable.isEmpty())
        return std::nullopt;
    // A system copy that could not be replaced must not win over a current copy in the user's folder.
    const QString embedded = embeddedURL(d, l);
    if (readable.size() > 1 && posix::pathExists(embedded)) {
        const BundleVersion embeddedVersion = version(embedded).value_or(BundleVersion{});
        for (const auto& copy : readable) {
            if (copy.version == embeddedVersion && isIntact(copy.location, embedded))
                return copy;
        }
    }
    return readable.first();
}

InstallPlan SatelliteInstaller::installPlan(const SatelliteDescriptor& d, const SatelliteLocations& l,
                                            const BundleVersion& embedded,
                                            const std::optional<BundleVersion>& installed,
                                            const std::optional<QString>& installedURL, bool installedIsIntact,
                                            bool applicationsWritable)
{
    if (!installed)
        return InstallPlan::install(installURL(d, l, applicationsWritable));
    const QString place = installedURL.value_or(installURL(d, l, applicationsWritable));
    if (*installed == embedded && installedIsIntact)
        return InstallPlan::alreadyCurrent(place);
    return InstallPlan::update(place);
}

Expected<InstallPlan, SatelliteInstallError> SatelliteInstaller::currentPlan(const SatelliteDescriptor& d,
                                                                             const SatelliteLocations& l)
{
    const QString embedded = embeddedURL(d, l);
    if (!posix::pathExists(embedded))
        return Unexpected(SatelliteInstallError{SatelliteInstallError::Kind::embeddedCopyMissing, d.embeddedName});
    const auto copy = installedCopy(d, l);
    const BundleVersion embeddedVersion = version(embedded).value_or(BundleVersion{});
    const bool intact = copy && copy->version == embeddedVersion && isIntact(copy->location, embedded);
    const bool writable = isWritableLocation(l.systemRoot);
    return installPlan(d, l, embeddedVersion, copy ? std::optional(copy->version) : std::nullopt,
                       copy ? std::optional(copy->location) : std::nullopt, intact, writable);
}

bool SatelliteInstaller::requiresRestart(const InstallPlan& plan, bool processRunning)
{
    return plan.kind == InstallPlan::Kind::update && processRunning;
}

Expected<void, SatelliteInstallError> SatelliteInstaller::copyBundle(const QString& from, const QString& to,
                                                                     const QString& name)
{
    const QString target = QDir::cleanPath(to);
    const QString parent = QFileInfo(target).absolutePath();
    const QString staging = FolderSwap::hiddenSibling(target, QStringLiteral("installing"));
    const auto fail = [&] {
        FolderSwap::removeAll(staging);
        return Unexpected(installFailed(name));
    };
    if (!QDir().mkpath(parent))
        return fail();
    std::error_code ec;
    std::filesystem::copy(std::filesystem::path(qv::FileNameCodec::encode(from).toStdString()),
                          std::filesystem::path(qv::FileNameCodec::encode(staging).toStdString()),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, ec);
    if (ec)
        return fail();
    if (!FolderSwap::replace(staging, target))
        return fail();
    return {};
}

Expected<void, SatelliteInstallError> SatelliteInstaller::performInstall(const SatelliteDescriptor& d,
                                                                         const SatelliteLocations& l)
{
    const QString embedded = embeddedURL(d, l);
    const auto plan = currentPlan(d, l);
    if (!plan)
        return Unexpected(plan.error());
    if (!plan->needsCopy()) {
        registerInstalled(d, l, plan->destination());
        return {};
    }
    const auto copied = copyBundle(embedded, plan->destination(), d.embeddedName);
    if (copied) {
        registerInstalled(d, l, plan->destination());
        return {};
    }
    const QString user = installURL(d, l, false);
    if (QDir::cleanPath(plan->destination()) == QDir::cleanPath(user))
        return copied;
    if (auto second = copyBundle(embedded, user, d.embeddedName); !second)
        return second;
    FolderSwap::removeAll(plan->destination());
    registerInstalled(d, l, user);
    return {};
}

std::optional<QString> SatelliteInstaller::appIconLocation(const SatelliteDescriptor& d, const SatelliteLocations& l)
{
    if (const auto copy = installedCopy(d, l))
        return copy->location;
    const QString embedded = embeddedURL(d, l);
    if (posix::pathExists(embedded))
        return embedded;
    return std::nullopt;
}

bool SatelliteInstaller::isWritableLocation(const QString& path)
{
    QString current = QDir::cleanPath(path);
    while (!current.isEmpty()) {
        struct stat st {};
        const QByteArray native = qv::FileNameCodec::encode(current);
        if (::stat(native.constData(), &st) == 0)
            return S_ISDIR(st.st_mode) && ::access(native.constData(), W_OK | X_OK) == 0;
        if (errno != ENOENT)
            return false;
        const QString up = QFileInfo(current).absolutePath();
        if (up == current)
            break;
        current = up;
    }
    return false;
}

}  // namespace qv
