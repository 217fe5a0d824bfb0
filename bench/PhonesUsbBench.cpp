// The USB camera device's downloads.
//
// Always: a 1 GiB GetObject through the fake USB link (device side: the in-memory driver streaming a patterned file)
// into a file, beside writing the same bytes to a file in the same iteration (the floor: the device side makes the
// bytes and the disk takes them either way).
//
// With a phone (QV_BENCH_PHONE_NODE=/dev/bus/usb/BBB/DDD, and QV_BENCH_PHONE_FILE=the name of a large file on it):
// the seconds from opening to a complete catalogue, and copying that file out beside `mtp-getfile` (Debian package
// mtp-tools) on the same phone. Skipped without them.
//
//   build-release/bench/PhonesUsbBench
#include <fcntl.h>
#include <future>
#include <unistd.h>

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "Phones/FakeUsbLink.h"
#include "Phones/LibUsbLink.h"
#include "Phones/UsbCameraDevice.h"
#include "SideBySide.h"

namespace {

using qv::phones::CameraDeviceError;
using qv::phones::CameraDeviceItemPtr;
using qv::phones::FakeCameraDriver;
using qv::phones::UsbCameraDevice;

constexpr qint64 kBenchSize = qint64(1) << 30;

std::shared_ptr<UsbCameraDevice> benchOpen(std::shared_ptr<qv::phones::UsbLink> link)
{
    auto device = UsbCameraDevice::make(std::move(link));
    std::promise<std::optional<CameraDeviceError>> opened;
    device->requestOpenSession([&](std::optional<CameraDeviceError> e) { opened.set_value(e); });
    return opened.get_future().get() ? nullptr : device;
}

CameraDeviceItemPtr benchFind(UsbCameraDevice& device, const QString& name)
{
    CameraDeviceItemPtr found;
    device.readItemTree([&](const QList<CameraDeviceItemPtr>& contents, const QList<CameraDeviceItemPtr>&) {
        QList<CameraDeviceItemPtr> all = contents;
        for (qsizetype i = 0; i < all.size() && !found; ++i) {
            if (all[i]->isFile() && all[i]->name() == name)
                found = all[i];
            if (all[i]->contents)
                all.append(*all[i]->contents);
        }
    });
    return found;
}

bool benchDownload(UsbCameraDevice& device, const CameraDeviceItemPtr& file, const QString& folder)
{
    bool ok = false;
    device.requestDownload(file, folder, QStringLiteral("copia"), true,
                           [&](std::optional<CameraDeviceError> e) { ok = !e; }, {});
    return ok;
}

void BM_GetObjectThroughFakeLink(benchmark::State& state)
{
    FakeCameraDriver::Seed seed;
    seed.storages = {{0x10001, QStringLiteral("Interno")}};
    seed.patternedFiles = {{{QStringLiteral("video.mp4")}, kBenchSize}};
    auto driver = std::make_shared<FakeCameraDriver>(std::move(seed));
    auto device = benchOpen(std::make_shared<qv::phones::test::FakeUsbLink>(driver, 512));
    const CameraDeviceItemPtr file = device ? benchFind(*device, QStringLiteral("video.mp4")) : nullptr;
    if (!file) {
        state.SkipWithError("the fake phone did not open");
        return;
    }
    QTemporaryDir dir;
    const QByteArray plain = (dir.path() + QStringLiteral("/plain")).toLocal8Bit();
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    qv::bench::sideBySide(
        state, kBenchSize, [&] { return benchDownload(*device, file, dir.path()); },
        [&] {
            const auto start = qv::bench::Clock::now();
            const int fd = ::open(plain.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0)
                return -1.0;
            bool ok = true;
            for (qint64 at = 0; at < kBenchSize && ok; at += chunk.size()) {
                FakeCameraDriver::fillPattern(quint64(at), chunk.data(), chunk.size());
                ok = ::write(fd, chunk.constData(), size_t(chunk.size())) == chunk.size();
            }
            ::close(fd);
            return ok ? qv::bench::seconds(qv::bench::Clock::now() - start) : -1.0;
        });
}
BENCHMARK(BM_GetObjectThroughFakeLink)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PhoneCatalogue(benchmark::State& state)
{
    const QString node = qEnvironmentVariable("QV_BENCH_PHONE_NODE");
    if (node.isEmpty()) {
        state.SkipWithError("no phone: set QV_BENCH_PHONE_NODE");
        return;
    }
    for (auto _ : state) {
        auto link = qv::phones::LibUsbLink::open(node);
        if (!link || !benchOpen(*link)) {
            state.SkipWithError("the phone did not open");
            return;
        }
    }
}
BENCHMARK(BM_PhoneCatalogue)->Unit(benchmark::kSecond)->Iterations(1);

void BM_PhoneCopyOut(benchmark::State& state)
{
    const QString node = qEnvironmentVariable("QV_BENCH_PHONE_NODE");
    const QString name = qEnvironmentVariable("QV_BENCH_PHONE_FILE");
    if (node.isEmpty() || name.isEmpty()) {
        state.SkipWithError("no phone: set QV_BENCH_PHONE_NODE and QV_BENCH_PHONE_FILE");
        return;
    }
    auto link = qv::phones::LibUsbLink::open(node);
    auto device = link ? benchOpen(*link) : nullptr;
    CameraDeviceItemPtr file = device ? benchFind(*device, name) : nullptr;
    if (!file) {
        state.SkipWithError("the phone did not open or has no such file");
        return;
    }
    QTemporaryDir dir;
    const std::string handle = std::to_string(file->ptpHandle);
    const std::string target = QString(dir.path() + QStringLiteral("/peer")).toStdString();
    qv::bench::sideBySide(
        state, file->size.value_or(0), [&] { return benchDownload(*device, file, dir.path()); },
        [&] {
            // The peer needs the interface: ours lets it go for the peer's run and takes it back after.
            device.reset();
            link = {};
            const double peer = qv::bench::runTool({"mtp-getfile", handle, target});
            auto again = qv::phones::LibUsbLink::open(node);
            device = again ? benchOpen(*again) : nullptr;
            file = device ? benchFind(*device, name) : nullptr;
            return file ? peer : -1.0;
        });
}
BENCHMARK(BM_PhoneCopyOut)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
