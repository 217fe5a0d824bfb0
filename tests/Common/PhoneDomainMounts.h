#pragma once

// The production registrar of phone domains over private folders, with the real phone file-domain program, in a
// mount namespace of the test alone. Header only: the suites that include it link Phones and name the program as
// HANDSET_PROVIDER_PATH (qv_add_test_suite(... PATHS HANDSET_PROVIDER_PATH ...)).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include <QDir>

#include "Common/LogCapture.h"
#include "Common/PrivateFolders.h"
#include "Phones/DomainRegistrar.h"
#include "Phones/PhonesSchedule.h"
#include "Platform/MountTable.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QvTestPaths.h"

namespace qv::test {

/// The phone file-domain mounts at `path`.
inline QList<platform::MountEntry> phoneMountsAt(const QString& path)
{
    QList<platform::MountEntry> rows;
    for (const auto& row : platform::MountTable::read().value_or(QList<platform::MountEntry>())) {
        if (row.fullType() == u"fuse.quorvelle-phone" && QDir::cleanPath(row.mountPoint) == QDir::cleanPath(path))
            rows.append(row);
    }
    return rows;
}

/// Each test enters a mount namespace of its own before it starts any thread (everything started later shares it),
/// as root, and gets private folders and a registrar over them whose restarts wait for `timers`.
class PhoneDomainMountTest : public ::testing::Test {
protected:
    std::unique_ptr<PrivateFolders> folders;
    phones::ManualSchedule timers;
    std::shared_ptr<phones::DomainRegistrar> registrar;

    void SetUp() override
    {
        ASSERT_EQ(::geteuid(), 0u) << "the mount tests run as root, as CI does";
        ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << std::strerror(errno);
        ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
        folders = std::make_unique<PrivateFolders>();
        phones::DomainRegistrar::Options options;
        options.locations = phones::DomainLocations{folders->runtime(), folders->data(), folders->cache(),
                                                    QString(HANDSET_PROVIDER_PATH)};
        // Bounds of a failing test only.
        options.mountWait = std::chrono::seconds(60);
        options.exitWait = std::chrono::seconds(30);
        options.schedule = timers.schedule();
        registrar = std::make_shared<phones::DomainRegistrar>(options);
    }

    /// Whatever is still registered goes, its program and mount with it.
    void TearDown() override
    {
        if (!registrar)
            return;
        LogCapture quiet;
        for (const phones::DomainEntry& entry : registrar->entries())
            (void)registrar->remove(entry.serial);
        registrar.reset();
    }

    const phones::DomainLocations& at() const { return registrar->locations(); }

    static QByteArray native(const QString& path) { return FileNameCodec::encode(path); }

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

}  // namespace qv::test
