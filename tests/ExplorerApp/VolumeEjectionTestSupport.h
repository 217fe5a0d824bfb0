#pragma once

// The bench of the ejection tests: the fake UDisks2 on the private system bus (the suite's SystemBusTest starts the
// bus) and tmpfs mounts, or ext2 images on loop devices, in a mount namespace of the test process alone, each torn
// down with the bench.

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <memory>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QVariantMap>

#include "Common/DbusMock.h"
#include "ExplorerApp/VolumeEjector.h"
#include "ExplorerCore/FilePath.h"
#include "Platform/FileNameCodec.h"
#include "Platform/MountTable.h"
#include "QvTestPaths.h"

namespace qv::test {

class EjectionBench final {
public:
    EjectionBench() = default;
    EjectionBench(const EjectionBench&) = delete;
    EjectionBench& operator=(const EjectionBench&) = delete;
    ~EjectionBench()
    {
        for (auto it = m_mounts.crbegin(); it != m_mounts.crend(); ++it)
            ::umount2(FileNameCodec::encode(*it).constData(), MNT_DETACH);
    }

    /// Enters a private mount namespace (root only) and starts the fake UDisks2 in it, so that its replies can
    /// unmount what the test mounted.
    bool start(QString* problem)
    {
        if (!m_dir.isValid() || ::unshare(CLONE_NEWNS) != 0
            || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            *problem = QStringLiteral("no private mount namespace");
            return false;
        }
        m_udisks = DbusMock::startTemplateFile(QV_FAKE_UDISKS, QStringLiteral("org.freedesktop.UDisks2"),
                                               QStringLiteral("/org/freedesktop/UDisks2"), problem);
        return m_udisks != nullptr;
    }
    void stopUDisks() { m_udisks.reset(); }
    QString root() const { return m_dir.path(); }

    /// A tmpfs mounted at a new folder of the bench, or at `point` when given.
    QString mountTmpfs(const char* name, QString point = {})
    {
        if (point.isEmpty())
            point = m_dir.filePath(QString::fromUtf8(name));
        QDir().mkpath(point);
        if (::mount("tmpfs", FileNameCodec::encode(point).constData(), "tmpfs", 0, "size=1m,mode=0755") == 0)
            m_mounts.append(point);
        return point;
    }
    /// An ext2 image on a loop device mounted at a new folder of the bench, or at `point` when given: a block device
    /// of its own, as a memory card's, which the system's facts ask UDisks2 about. Empty when this kernel cannot.
    QString mountImage(const char* name, QString point = {})
    {
        if (point.isEmpty())
            point = m_dir.filePath(QString::fromUtf8(name));
        const QString image = m_dir.filePath(QStringLiteral("image-%1.img").arg(m_mounts.size()));
        QDir().mkpath(point);
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(8 << 20))
            return {};
        file.close();
        const auto run = [](const QString& program, const QStringList& arguments) {
            QProcess process;
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(program, arguments);
            return process.waitForFinished(60'000) && process.exitStatus() == QProcess::NormalExit
                   && process.exitCode() == 0;
        };
        // e2fsprogs (scripts/deps); the loop device goes with the mount.
        if (!run(QStringLiteral("mkfs.ext2"), {u"-q"_qs, u"-F"_qs, image})
            || !run(QStringLiteral("mount"), {u"-o"_qs, u"loop"_qs, image, point}))
            return {};
        m_mounts.append(point);
        return point;
    }
    quint64 deviceOf(const QString& path) const
    {
        struct stat st {};
        return ::stat(FileNameCodec::encode(path).constData(), &st) == 0 ? quint64(st.st_dev) : 0;
    }
    bool isMounted(const QString& point) const
    {
        const auto rows = platform::MountTable::read();
        if (!rows)
            return false;
        return std::any_of(rows->begin(), rows->end(), [&](const platform::MountEntry& row) {
            return explorer::FilePath::normalize(row.mountPoint) == explorer::FilePath::normalize(point);
        });
    }

    QString addDrive(const char* name, const QVariantMap& properties)
    {
        const QString n = QString::fromUtf8(name);
        mock(QStringLiteral("AddDrive"), QVariantList{QVariant(n), QVariant(properties)});
        return QStringLiteral("/org/freedesktop/UDisks2/drives/") + n;
    }
    QString addFileSystem(const QByteArray& name, const QString& drive, quint64 device, const QStringList& mountPoints)
    {
        const QString n = QString::fromUtf8(name);
        mock(QStringLiteral("AddFilesystem"),
             QVariantList{QVariant(n), QVariant::fromValue(QDBusObjectPath(drive)),
                          QVariant::fromValue(qulonglong(device)), QVariant(QStringLiteral("/dev/") + n),
                          QVariant(mountPoints)});
        return QStringLiteral("/org/freedesktop/UDisks2/block_devices/") + n;
    }
    /// The method of the object answers with the D-Bus error from now on.
    bool failWith(const QString& object, const char* interface, const char* method, const QString& error)
    {
        return m_udisks->addMethodAt(
            object, QString::fromLatin1(interface), QString::fromLatin1(method), QStringLiteral("a{sv}"), QString(),
            QStringLiteral("raise dbus.exceptions.DBusException('refused', name='%1')").arg(error));
    }
    /// The file system's Unmount unmounts its mount point for real from now on, as UDisks2 does (the fake runs in
    /// the bench's mount namespace).
    bool unmountsForReal(const QString& block, const QString& point)
    {
        return m_udisks->addMethodAt(
            block, QStringLiteral("org.freedesktop.UDisks2.Filesystem"), QStringLiteral("Unmount"),
            QStringLiteral("a{sv}"), QString(),
            QStringLiteral("import subprocess\nsubprocess.run([b'umount', bytes.fromhex('%1')], check=True)")
                .arg(QString::fromLatin1(FileNameCodec::encode(point).toHex())));
    }
    int calls(const QString& object, const char* method) const
    {
        return int(m_udisks->callsAt(object, QString::fromLatin1(method)).size());
    }

    explorerapp::VolumeEjector::Services services() const
    {
        explorerapp::VolumeEjector::Services s;
        s.udisks = std::make_shared<const platform::UDisks2Client>(QDBusConnection::systemBus(), 5000);
        return s;
    }

private:
    void mock(const QString& method, const QVariantList& arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(m_udisks->busName(), m_udisks->path(),
                                                           QStringLiteral("org.freedesktop.DBus.Mock"), method);
        call.setArguments(arguments);
        const QDBusMessage answer = QDBusConnection::systemBus().call(call, QDBus::Block, 10'000);
        if (answer.type() != QDBusMessage::ReplyMessage)
            qWarning("the fake UDisks2 refused %s: %s", qPrintable(method), qPrintable(answer.errorMessage()));
    }

    std::unique_ptr<DbusMock> m_udisks;
    QTemporaryDir m_dir;
    QStringList m_mounts;
};

}  // namespace qv::test
