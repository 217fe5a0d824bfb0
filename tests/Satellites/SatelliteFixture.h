#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "Common/PrivateFolders.h"
#include "Platform/ApplicationLibrary.h"
#include "QuorvelleCore/BundleFixture.h"
#include "QuorvelleCore/Satellites/ApplicationBundle.h"
#include "QuorvelleCore/Satellites/SatelliteDescriptor.h"
#include "QuorvelleCore/Satellites/SatelliteDesktopEntry.h"
#include "QuorvelleCore/Satellites/SatelliteLocations.h"

namespace qv::test {

/// Fixture XDG folders for one test: the user's (private, in this process's environment) and a system's config
/// and data folders, the installed satellites' locations, and the same folders as a child's environment.
class XdgFixture {
public:
    XdgFixture()
    {
        QDir().mkpath(systemConfig());
        QDir().mkpath(systemData() + QLatin1String("/applications"));
        QDir().mkpath(folders.data() + QLatin1String("/applications"));
        // The MIME database is the machine's: only the applications and their lists are the fixture's.
        QFile::link(QStringLiteral("/usr/share/mime"), systemData() + QLatin1String("/mime"));
    }

    PrivateFolders folders;

    // Names beyond ASCII: the lists and entries are found through them, by gio as by the library.
    QString systemConfig() const { return folders.root() + QStringLiteral("/xdg configuração"); }
    QString systemData() const { return folders.root() + QStringLiteral("/partilhado ç"); }
    QString userList() const { return folders.config() + QLatin1String("/mimeapps.list"); }
    QString systemList() const { return systemConfig() + QLatin1String("/mimeapps.list"); }

    /// Where the satellites lie: the user's copy under `$XDG_DATA_HOME`, as `SatelliteLocations::standard()` has it.
    SatelliteLocations locations() const
    {
        return {folders.root() + QLatin1String("/embedded"), folders.root() + QLatin1String("/opt-apps"),
                folders.data() + QLatin1String("/quorvelle/apps"), folders.data() + QLatin1String("/applications")};
    }

    platform::ApplicationLibrary::Folders libraryFolders() const
    {
        return {{folders.data(), systemData()}, {folders.config(), systemConfig()}, {}};
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), folders.config());
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), systemConfig());
        env.insert(QStringLiteral("XDG_DATA_HOME"), folders.data());
        env.insert(QStringLiteral("XDG_DATA_DIRS"), systemData());
        for (const char* name : {"XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                                 "DESKTOP_SESSION", "XDG_MENU_PREFIX", "KDE_SESSION_VERSION"})
            env.remove(QString::fromLatin1(name));
        return env;
    }

    /// A system application that opens `types` ("text/plain;image/png;").
    void addSystemApplication(const QString& id, const QString& types) const
    {
        writeFile(systemData() + QLatin1String("/applications/") + id,
                  "[Desktop Entry]\nType=Application\nName=" + id.toUtf8()
                      + "\nExec=true %F\nMimeType=" + types.toUtf8() + "\n");
    }

    /// Installs the build's test bundle as the satellite's copy in `root` ("system" or "user" location) and writes
    /// its desktop entry, as installing does.
    void installSatellite(const SatelliteDescriptor& d, bool inUserFolder = true) const
    {
        const SatelliteLocations l = locations();
        const QString path = inUserFolder ? l.userPath(d) : l.systemPath(d);
        copyTestBundle(d.embeddedName, path, d.bundleID, QStringLiteral("1.0"));
        ASSERT_TRUE(SatelliteDesktopEntry::write(d, ApplicationBundle{path}, l.applicationsFolder));
    }

    /// What `gio mime` answers over the same folders: the default's desktop-file id, or "none".
    QString gioDefault(const QString& type) const
    {
        QProcess gio;
        gio.setProcessEnvironment(environment());
        gio.start(QStringLiteral("gio"), {QStringLiteral("mime"), type});
        if (!gio.waitForFinished(30000))
            return QStringLiteral("gio did not finish");
        const QString first = QString::fromUtf8(gio.readAllStandardOutput()).section(u'\n', 0, 0);
        static const QRegularExpression line(QStringLiteral("^Default application for .*: (\\S+)$"));
        const auto match = line.match(first);
        return match.hasMatch() ? match.captured(1) : QStringLiteral("none");
    }

    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

}  // namespace qv::test
