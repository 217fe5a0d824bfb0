#pragma once

// The fixture of the suites that mount phone domains with the production registrar and the real phone file-domain
// program. Each test mounts inside a mount namespace of its own, entered before the test starts any thread, as root.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include "Common/LogCapture.h"
#include "Common/PrivateFolders.h"
#include "Common/Qvctl.h"
#include "Common/WaitUntil.h"
#include "Phones/DomainRegistrar.h"
#include "Phones/ExtensionConnector.h"
#include "Phones/PhonesService.h"
#include "PhonesCore/FakePhoneBackend.h"
#include "PhonesCore/Sleeper.h"
#include "PhonesXPC/PhonesXPCInterface.h"
#include "Platform/MountTable.h"
#include "Platform/Pidfd.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QvTestPaths.h"

namespace qv::phones {

using namespace std::chrono_literals;
using phonescore::DeviceIdentity;
using phonescore::PhoneKind;

inline QByteArray native(const QString& path)
{
    return FileNameCodec::encode(path);
}

inline QList<platform::MountEntry> phoneMountsAt(const QString& path)
{
    QList<platform::MountEntry> rows;
    for (const auto& row : platform::MountTable::read().value_or(QList<platform::MountEntry>())) {
        if (row.fullType() == u"fuse.quorvelle-phone" && QDir::cleanPath(row.mountPoint) == QDir::cleanPath(path))
            rows.append(row);
    }
    return rows;
}

inline mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(-1);
}

inline bool ended(qint64 pid)
{
    const auto process = platform::Pidfd::open(qint32(pid));
    return !process || process->hasExited();
}

class DomainMountTest : public ::testing::Test {
protected:
    std::unique_ptr<qv::test::PrivateFolders> folders;
    ManualSchedule timers;
    std::shared_ptr<DomainRegistrar> registrar;

    void SetUp() override
    {
        ASSERT_EQ(::geteuid(), 0u) << "the mount tests run as root, as CI does";
        ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << std::strerror(errno);
        ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
        folders = std::make_unique<qv::test::PrivateFolders>();
        DomainRegistrar::Options options;
        options.locations =
            DomainLocations{folders->runtime(), folders->data(), folders->cache(), QString(HANDSET_PROVIDER_PATH)};
        // Bounds of a failing test only.
        options.mountWait = 60s;
        options.exitWait = 30s;
        options.schedule = timers.schedule();
        registrar = std::make_shared<DomainRegistrar>(options);
    }

    void TearDown() override
    {
        if (!registrar)
            return;
        qv::test::LogCapture quiet;
        for (const DomainEntry& entry : registrar->entries())
            (void)registrar->remove(entry.serial);
        registrar.reset();
    }

    const DomainLocations& at() const { return registrar->locations(); }

    static void writeFile(const QByteArray& path, const QByteArray& bytes)
    {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << path.constData();
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
    }

    /// A file as the program leaves it after a failed upload: under "pending" at its path below the phone's root.
    void stage(const QString& serial, const QString& relativeFolder, const QByteArray& name, const QByteArray& bytes)
    {
        const QString folder = at().pendingFolder(serial) + u'/' + relativeFolder;
        ASSERT_TRUE(QDir().mkpath(folder));
        writeFile(native(folder) + '/' + name, bytes);
    }
};

}  // namespace qv::phones
