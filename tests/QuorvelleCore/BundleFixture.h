#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Satellites/BundleManifest.h"
#include "QuorvelleCore/Satellites/InstallPlan.h"
#include "QuorvelleCore/Satellites/SatelliteLocations.h"
#include "QvTestPaths.h"

namespace qv {

inline void PrintTo(const InstallPlan& plan, std::ostream* os)
{
    static const char* kinds[] = {"install", "update", "alreadyCurrent"};
    *os << kinds[int(plan.kind)] << ' ' << plan.location.toStdString();
}

}  // namespace qv

namespace qv::test {

/// Writes `bytes` to `path`, creating folders, with the given mode.
inline void writeFile(const QString& path, const QByteArray& bytes,
                      QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                | QFile::ReadOther)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath())) << qPrintable(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    f.write(bytes);
    f.close();
    ASSERT_TRUE(f.setPermissions(mode));
}

struct BundleSpec {
    QString version = QStringLiteral("2.0");
    QString build = QStringLiteral("7");
    QString executable = QStringLiteral("app");
    QByteArray payload = "one";
    bool manifest = true;
};

/// A small bundle: an information file, a shell-script executable, one resource and its manifest.
inline void makeBundle(const QString& dir, const BundleSpec& spec = {})
{
    QJsonObject info{{QStringLiteral("CFBundleIdentifier"), QStringLiteral("app.quorvelle.test")},
                     {QStringLiteral("CFBundleShortVersionString"), spec.version},
                     {QStringLiteral("CFBundleVersion"), spec.build},
                     {QStringLiteral("CFBundleExecutable"), spec.executable}};
    writeFile(dir + QLatin1String("/Contents/Info.json"), json::toBytes(info));
    const auto exec = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                      | QFile::ReadOther | QFile::ExeOther;
    writeFile(dir + QLatin1String("/Contents/bin/app"), "#!/bin/sh\nexit 0\n", exec);
    writeFile(dir + QLatin1String("/Contents/Resources/data.txt"), spec.payload);
    if (spec.manifest) {
        const auto manifest = BundleManifest::compute(dir);
        ASSERT_TRUE(manifest);
        writeFile(dir + u'/' + BundleManifest::relativePath, manifest->toBytes());
    }
}

/// A copy of one of the build's test bundles (the fake satellite under an application's name) with its own
/// bundle identifier and version, and a manifest to match.
inline void copyTestBundle(const QString& name, const QString& destination, const QString& bundleID,
                           const QString& version)
{
    const QString source = qv::test::buildPath(u"test-bundles/satellites/") + name;
    ASSERT_TRUE(QFileInfo::exists(source)) << qPrintable(source);
    QDir().mkpath(QFileInfo(destination).absolutePath());
    QDir(destination).removeRecursively();
    QProcess copy;
    copy.start(QStringLiteral("cp"), {QStringLiteral("-a"), source, destination});
    ASSERT_TRUE(copy.waitForFinished(30000));
    ASSERT_EQ(copy.exitCode(), 0);
    QFile infoFile(destination + QLatin1String("/Contents/Info.json"));
    ASSERT_TRUE(infoFile.open(QIODevice::ReadOnly));
    QJsonObject info = json::parse(infoFile.readAll())->toObject();
    infoFile.close();
    info.insert(QStringLiteral("CFBundleIdentifier"), bundleID);
    info.insert(QStringLiteral("CFBundleShortVersionString"), version);
    writeFile(destination + QLatin1String("/Contents/Info.json"), json::toBytes(info));
    const auto manifest = BundleManifest::compute(destination);
    ASSERT_TRUE(manifest);
    writeFile(destination + u'/' + BundleManifest::relativePath, manifest->toBytes());
}

/// Every path under `root` with its size and modification time: compares whole trees before and after.
inline QStringList treeSnapshot(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        out << QStringLiteral("%1 %2 %3")
                   .arg(info.filePath())
                   .arg(info.size())
                   .arg(info.lastModified().toMSecsSinceEpoch());
    }
    out.sort();
    return out;
}

/// Locations inside one temporary folder.
inline SatelliteLocations locationsIn(const QString& root)
{
    return SatelliteLocations{root + QLatin1String("/embedded"), root + QLatin1String("/system/apps"),
                              root + QLatin1String("/user/apps"), root + QLatin1String("/applications")};
}

}  // namespace qv::test
