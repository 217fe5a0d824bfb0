// A phone domain's FUSE mount, as root (run by hand), each case beside its peer in the same iteration, at wall time
// (the work is the provider's, another process, so this one's CPU time says nothing):
//   - the first read of a 1 GiB file, which fetches it from the phone into the content cache, against reading the
//     cached file itself once fetched;
//   - reading that file again, from the content cache through the mount, against reading the cached file itself;
//   - `ls -l` of a folder of 5,000 items through the mount (read the folder, lstat every entry), against a local
//     folder of 5,000 files.
// The file's bytes are made as they are read, so that the phone holds no memory for them. The program is
// $QV_HANDSET_PROVIDER, else the build's. QV_BENCH_PHONE_FILE_BYTES changes the file's size,
// QV_BENCH_PHONE_FOLDER_ITEMS the folder's item count.
//
//   sudo build-release/bench/HandsetProviderBench
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include "Phones/PhonesService.h"
#include "PhonesCore/FakePhoneBackend.h"
#include "PhonesXPC/HandsetProviderProtocol.h"
#include "PhonesXPC/PhonesXPCInterface.h"
#include "Platform/ChildProcess.h"
#include "Platform/FileNameCodec.h"
#include "Platform/MountTable.h"
#include "SideBySide.h"

namespace {

using qv::phonescore::PhonePath;

int folderItems()
{
    const char* text = std::getenv("QV_BENCH_PHONE_FOLDER_ITEMS");
    return text ? std::clamp(std::atoi(text), 1, 1000000) : 5000;
}

qint64 fileBytes()
{
    const char* text = std::getenv("QV_BENCH_PHONE_FILE_BYTES");
    const qint64 bytes = text ? std::atoll(text) : (qint64(1) << 30);
    return std::clamp<qint64>(bytes, 1, qv::phonescore::FakePhoneBackend::kMaxGeneratedSize);
}

struct Mount {
    QTemporaryDir dir;
    std::shared_ptr<qv::phones::PhonesService> service;
    std::optional<qv::platform::XpcConnection> link;
    QProcess program;
    QString at;
    QString local;
    QString cached;
    bool ready = false;

    Mount()
    {
        at = dir.filePath(QStringLiteral("mnt"));
        local = dir.filePath(QStringLiteral("local"));
        QDir().mkpath(at);
        QDir().mkpath(local);
        QDir().mkpath(dir.filePath(QStringLiteral("run")));
        ::chmod(qv::FileNameCodec::encode(dir.filePath(QStringLiteral("run"))).constData(), 0700);
        QHash<PhonePath, QByteArray> files;
        for (int i = 0; i < folderItems(); ++i) {
            const QString name = QStringLiteral("IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
            files.insert(PhonePath({QStringLiteral("Interno"), QStringLiteral("DCIM"), name}), QByteArray("x"));
            QFile f(local + u'/' + name);
            (void)f.open(QIODevice::WriteOnly);
        }
        auto backend = std::make_shared<qv::phonescore::FakePhoneBackend>(
            qv::phonescore::PhoneKind::android, std::move(files),
            QList<PhonePath>{PhonePath({QStringLiteral("Interno")}),
                             PhonePath({QStringLiteral("Interno"), QStringLiteral("DCIM")})});
        if (!backend->addGenerated(PhonePath({QStringLiteral("Interno"), QStringLiteral("big.bin")}), fileBytes(), 1))
            return;
        service = std::make_shared<qv::phones::PhonesService>(
            qv::phones::IdentityStore(dir.filePath(QStringLiteral("ids"))), dir.filePath(QStringLiteral("transfer")),
            qv::phones::ThumbnailRendering{[](const QString&) { return false; },
                                           [](const QByteArray&, qint64) { return std::optional<QByteArray>(); }});
        service->attach(QStringLiteral("BENCH"), backend);
        const QString socket = dir.filePath(QStringLiteral("run/agent.sock"));
        const QString path = qEnvironmentVariableIsSet("QV_HANDSET_PROVIDER")
                                 ? qEnvironmentVariable("QV_HANDSET_PROVIDER")
                                 : QCoreApplication::applicationDirPath()
                                       + QStringLiteral("/../app/QuorvelleHandsetProvider/quorvelle-handset-provider");
        qv::platform::ChildProcess::prepareAttached(program);
        program.start(path, {QStringLiteral("--domain"), QStringLiteral("BENCH"), QStringLiteral("--display-name"),
                             QStringLiteral("Bench"), QStringLiteral("--mount"), at, QStringLiteral("--socket"), socket,
                             QStringLiteral("--state"), dir.filePath(QStringLiteral("state")),
                             QStringLiteral("--cache"), dir.filePath(QStringLiteral("cache"))});
        QElapsedTimer clock;
        clock.start();
        while (!mounted() && clock.elapsed() < 30000)
            QThread::msleep(20);
        auto connected = qv::phonesxpc::PhonesXPCInterface::connect(socket);
        if (!mounted() || !connected)
            return;
        link.emplace(std::move(*connected));
        link->setExportedObject(qv::phonesxpc::exportPhonesAgent(service));
        link->resume();
        ready = qv::phonesxpc::sendCatalogChanged(*link, QStringLiteral("BENCH"));
    }
    /// The first read, which fetches the file into the content cache: its wall time, or a negative value when the
    /// file did not read whole or left nothing in the cache. Once only; the cached file is known after it.
    double firstRead()
    {
        if (firstReadSeconds)
            return *firstReadSeconds;
        const auto start = qv::bench::Clock::now();
        const bool whole = readAll(at + QStringLiteral("/Interno/big.bin")) == fileBytes();
        firstReadSeconds = whole ? qv::bench::seconds(qv::bench::Clock::now() - start) : -1.0;
        QDirIterator it(dir.filePath(QStringLiteral("cache/contents")), QDir::Files);
        if (it.hasNext())
            cached = it.next();
        if (cached.isEmpty())
            firstReadSeconds = -1.0;
        return *firstReadSeconds;
    }
    std::optional<double> firstReadSeconds;
    ~Mount()
    {
        link.reset();
        ::kill(pid_t(program.processId()), SIGTERM);
        program.waitForFinished(30000);
        ::umount2(qv::FileNameCodec::encode(at).constData(), MNT_DETACH);
    }
    bool mounted() const
    {
        const auto table = qv::platform::MountTable::read();
        for (const auto& row : table.value_or(QList<qv::platform::MountEntry>{})) {
            if (QDir::cleanPath(row.mountPoint) == QDir::cleanPath(at))
                return true;
        }
        return false;
    }
    static qint64 readAll(const QString& path)
    {
        const int fd = ::open(qv::FileNameCodec::encode(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return -1;
        std::vector<char> buffer(1 << 20);
        qint64 total = 0;
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
            total += n;
        ::close(fd);
        return total;
    }
    static int listLong(const QString& folder)
    {
        const QByteArray native = qv::FileNameCodec::encode(folder);
        DIR* d = ::opendir(native.constData());
        if (!d)
            return -1;
        int count = 0;
        struct stat st {};
        while (dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
                continue;
            if (::fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                ++count;
        }
        ::closedir(d);
        return count;
    }
};

Mount& mount()
{
    static Mount m;
    return m;
}

/// The peer of both reads: the cached file read directly, its wall time, negative when it did not read whole.
double readCachedDirectly(const Mount& m)
{
    const auto start = qv::bench::Clock::now();
    const bool whole = Mount::readAll(m.cached) == fileBytes();
    return whole ? qv::bench::seconds(qv::bench::Clock::now() - start) : -1.0;
}

void BM_FirstReadThroughMount(benchmark::State& state)
{
    Mount& m = mount();
    if (!m.ready)
        return state.SkipWithError("no mount (root, /dev/fuse and the program are needed)");
    qv::bench::sideBySide(
        state, fileBytes(),
        [&] {
            // A second iteration has nothing left to fetch: it would time a cached read under this name.
            return !m.firstReadSeconds && m.firstRead() >= 0;
        },
        [&] { return readCachedDirectly(m); });
}
BENCHMARK(BM_FirstReadThroughMount)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReadCachedFileThroughMount(benchmark::State& state)
{
    Mount& m = mount();
    if (!m.ready || m.firstRead() < 0)
        return state.SkipWithError("no mount, or the first read failed");
    const QString path = m.at + QStringLiteral("/Interno/big.bin");
    qv::bench::sideBySide(
        state, fileBytes(), [&] { return Mount::readAll(path) == fileBytes(); }, [&] { return readCachedDirectly(m); });
}
BENCHMARK(BM_ReadCachedFileThroughMount)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ListLongPhoneFolder(benchmark::State& state)
{
    Mount& m = mount();
    if (!m.ready)
        return state.SkipWithError("no mount");
    qv::bench::sideBySide(
        state, [&] { return Mount::listLong(m.at + QStringLiteral("/Interno/DCIM")) == folderItems(); },
        [&] {
            const auto start = qv::bench::Clock::now();
            const bool whole = Mount::listLong(m.local) == folderItems();
            return whole ? qv::bench::seconds(qv::bench::Clock::now() - start) : -1.0;
        });
}
BENCHMARK(BM_ListLongPhoneFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
    // A private mount namespace before any thread: the mount never outlives the run.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        std::fprintf(stderr, "HandsetProviderBench: runs as root (%s)\n", std::strerror(errno));
        return 1;
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
