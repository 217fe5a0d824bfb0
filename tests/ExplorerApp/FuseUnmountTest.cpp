// A real FUSE mount, served by this test with libfuse3 in its private mount namespace, is unmounted with
// `fusermount3 -u` and nothing else (CI runs as root; /dev/fuse).
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include <QCoro/QCoroTask>
#include <QDir>
#include <QTemporaryDir>

#include "Common/SystemBusTest.h"
#include "ExplorerApp/VolumeEjector.h"
#include "ExplorerCore/VolumeEject.h"
#include "Platform/FileNameCodec.h"
#include "VolumeEjectionTestSupport.h"

namespace qv::explorerapp {
namespace {

/// An empty folder, read-only.
int fsGetattr(const char* path, struct stat* st, fuse_file_info*)
{
    std::memset(st, 0, sizeof *st);
    if (std::strcmp(path, "/") != 0)
        return -ENOENT;
    st->st_mode = S_IFDIR | 0755;
    st->st_nlink = 2;
    return 0;
}

int fsReaddir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags)
{
    if (std::strcmp(path, "/") != 0)
        return -ENOENT;
    fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags(0));
    fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags(0));
    return 0;
}

/// The file system, served on a thread of its own until its mount goes.
class ServedFuse final {
public:
    explicit ServedFuse(const QString& mountPoint) : m_point(FileNameCodec::encode(mountPoint))
    {
        static fuse_operations operations = [] {
            fuse_operations o{};
            o.getattr = fsGetattr;
            o.readdir = fsReaddir;
            return o;
        }();
        // A share of a remote server, as sshfs would mount it.
        const char* argv[] = {"qv-fuse-test", "-o", "fsname=ana@servidor:,subtype=sshfs"};
        fuse_args args = FUSE_ARGS_INIT(3, const_cast<char**>(argv));
        m_fuse = fuse_new(&args, &operations, sizeof operations, nullptr);
        if (!m_fuse)
            return;
        if (fuse_mount(m_fuse, m_point.constData()) != 0) {
            fuse_destroy(m_fuse);
            m_fuse = nullptr;
            return;
        }
        m_loop = std::thread([f = m_fuse] { fuse_loop(f); });
    }
    ~ServedFuse()
    {
        if (!m_fuse)
            return;
        // Still mounted when the test failed: the detach ends the loop.
        ::umount2(m_point.constData(), MNT_DETACH);
        join();
        fuse_unmount(m_fuse);
        fuse_destroy(m_fuse);
    }
    bool isServing() const { return m_fuse != nullptr; }
    /// Waits for the loop to end, which it does when the kernel drops the mount.
    void join()
    {
        if (m_loop.joinable())
            m_loop.join();
    }

private:
    QByteArray m_point;
    fuse* m_fuse = nullptr;
    std::thread m_loop;
};

class FuseUnmountTest : public test::SystemBusTest {};

TEST_F(FuseUnmountTest, aFuseShareIsUnmountedWithFusermount)
{
    if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0)
        GTEST_SKIP() << "needs root and /dev/fuse (CI has both)";
    test::EjectionBench bench;
    QString problem;
    ASSERT_TRUE(bench.start(&problem)) << problem.toStdString();
    const QString point = bench.root() + u"/servidor ação"_qs;
    ASSERT_TRUE(QDir().mkpath(point));
    ServedFuse served(point);
    ASSERT_TRUE(served.isServing());
    ASSERT_TRUE(bench.isMounted(point));
    const auto traits = explorer::VolumeEject::traits(point, explorer::VolumeEject::systemSources(nullptr));
    ASSERT_TRUE(traits);
    EXPECT_FALSE(traits->isLocal);
    EXPECT_TRUE(explorer::VolumeEject::isEjectable(*traits));

    // umount is not what this share takes: a stand-in that always fails shows it was never run.
    VolumeEjector::Services services = bench.services();
    services.umount = "/bin/false";
    EXPECT_EQ(QCoro::waitFor(VolumeEjector::eject(point, traits->isLocal, services)), std::nullopt);
    EXPECT_FALSE(bench.isMounted(point));
    served.join();
}

}  // namespace
}  // namespace qv::explorerapp
