// A busy volume names the applications holding it: qv-testwin clients with windows named through desktop entries,
// against the fake UDisks2 and tmpfs mounts in a private mount namespace. Holds the lock "x11-windows".
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "Common/SystemBusTest.h"
#include "Common/TestPaths.h"
#include "Common/WaitUntil.h"
#include "QvTestPaths.h"
#include "VolumeEjectionTestSupport.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::explorerapp {
namespace {

bool write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

/// A qv-testwin client (or another program) that goes, by its own pid, with the object.
class Client final {
public:
    Client(const QString& program, const QStringList& arguments, const QString& workingDirectory = {})
    {
        if (!workingDirectory.isEmpty())
            m_process.setWorkingDirectory(workingDirectory);
        m_process.start(program, arguments);
        m_process.waitForStarted();
    }
    ~Client()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    qint32 pid() const { return qint32(m_process.processId()); }

private:
    QProcess m_process;
};

class VolumeHoldersTest : public test::SystemBusTest {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to mount (CI runs as root)";
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs the test session's display";
        QString problem;
        ASSERT_TRUE(bench.start(&problem)) << problem.toStdString();
        windows = windowkit::X11WindowService::create(windowkit::PixelScale(1.0));
        ASSERT_TRUE(windows);
        const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + u"/applications/"_qs;
        for (const auto& [id, name] : {std::pair("org.quorvelle.EjectHolder", "Segurador"),
                                       std::pair("org.quorvelle.EjectWorker", "Trabalhador"),
                                       std::pair("org.quorvelle.EjectNeighbour", "Vizinho")}) {
            const QString file = apps + QString::fromLatin1(id) + u".desktop"_qs;
            ASSERT_TRUE(write(file, QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=x\n"));
            entries << file;
        }
    }
    void TearDown() override
    {
        for (const QString& file : entries)
            QFile::remove(file);
    }

    std::unique_ptr<Client> testwin(const char* appId, QStringList more, const QString& workingDirectory = {})
    {
        more << u"--title"_qs << QString::fromLatin1(appId) << u"--gtk-app-id"_qs << QString::fromLatin1(appId)
             << u"--geometry"_qs << u"120x80+40+600"_qs;
        return std::make_unique<Client>(test::buildPath(u"tools/qv-testwin/qv-testwin"), more, workingDirectory);
    }
    /// Until the window manager manages a window of each process.
    bool managed(const QList<const Client*>& clients)
    {
        return test::waitUntil([&] {
            const QHash<qint32, QString> owners = VolumeEjector::ownersOf(windows->windows());
            return std::all_of(clients.begin(), clients.end(),
                               [&](const Client* c) { return owners.contains(c->pid()); });
        });
    }
    static std::pair<int, QString> qvctl(const QStringList& arguments, bool withDisplay = true)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!withDisplay)
            environment.remove(u"DISPLAY"_qs);
        process.setProcessEnvironment(environment);
        process.start(QVCTL_PATH, arguments);
        if (!process.waitForFinished(60'000))
            return {-1, {}};
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
    }

    test::EjectionBench bench;
    std::unique_ptr<windowkit::X11WindowService> windows;
    QStringList entries;
};

TEST_F(VolumeHoldersTest, aBusyVolumeNamesEachApplicationHoldingItOnce)
{
    // A block device of its own: eject refuses a volume the system does not call removable, as a tmpfs is.
    const QString volume = bench.mountImage("Fotos");
    ASSERT_FALSE(volume.isEmpty()) << "mounting an ext2 image on a loop device";
    // Shares only a prefix with the volume's mount point.
    const QString neighbour = bench.mountTmpfs("Fotos2");
    ASSERT_TRUE(write(volume + u"/a.txt"_qs, "a"));
    ASSERT_TRUE(write(volume + u"/pasta\nnova/bé.txt"_qs, "b"));
    ASSERT_TRUE(write(neighbour + u"/c.txt"_qs, "c"));
    const QString drive = bench.addDrive("pen", {{u"Ejectable"_qs, true}});
    const QString block = bench.addFileSystem("sdb1", drive, bench.deviceOf(volume), {volume});
    ASSERT_TRUE(bench.failWith(block, "org.freedesktop.UDisks2.Filesystem", "Unmount",
                               u"org.freedesktop.UDisks2.Error.DeviceBusy"_qs));

    const auto holder = testwin("org.quorvelle.EjectHolder", {u"--hold"_qs, volume + u"/a.txt"_qs});
    const auto sameApp = testwin("org.quorvelle.EjectHolder", {u"--hold"_qs, volume + u"/pasta\nnova/bé.txt"_qs});
    const auto worker = testwin("org.quorvelle.EjectWorker", {}, volume);
    const auto next = testwin("org.quorvelle.EjectNeighbour", {u"--hold"_qs, neighbour + u"/c.txt"_qs});
    // Holds the volume without a window: never named.
    const Client windowless(u"sleep"_qs, {u"600"_qs}, volume);
    ASSERT_TRUE(managed({holder.get(), sameApp.get(), worker.get(), next.get()}));

    std::vector<std::pair<qint32, QString>> expected{
        {holder->pid(), u"Segurador"_qs}, {sameApp->pid(), u"Segurador"_qs}, {worker->pid(), u"Trabalhador"_qs}};
    std::sort(expected.begin(), expected.end());
    QStringList names;
    for (const auto& [pid, name] : expected) {
        if (!names.contains(name))
            names << name;
    }
    EXPECT_EQ(qvctl({u"explorer"_qs, u"eject"_qs, volume}),
              std::pair(1, QString(u"inUse: "_qs + names.join(u", "_qs) + u'\n')));
    // Without X11 nobody can be named.
    EXPECT_EQ(qvctl({u"explorer"_qs, u"eject"_qs, volume}, false), std::pair(1, u"inUse\n"_qs));
    EXPECT_EQ(bench.calls(drive, "Eject"), 0);
}

}  // namespace
}  // namespace qv::explorerapp
