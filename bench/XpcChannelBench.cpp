// 64 MiB through the channel in 1 MiB frames, with and without one descriptor per frame, against the floor: raw
// write/read of the same bytes over a socketpair.
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "Goals.h"
#include "Platform/XpcConnection.h"

namespace {

using qv::platform::XpcConnection;
using qv::platform::XpcEnvelope;
using qv::platform::XpcExportedObject;
using qv::platform::XpcLimits;

constexpr qint64 kFrame = 1024 * 1024;
constexpr int kFrames = 64;

XpcLimits benchLimits()
{
    XpcLimits l;
    l.frameCap = 2 * kFrame;
    l.descriptorCap = 1;
    l.depthCap = 4;
    l.outputBound = (kFrames + 2) * 2 * kFrame;  // everything may be queued at once
    return l;
}

void channel(benchmark::State& state, bool withDescriptor)
{
    int fds[2];
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
    auto sender = XpcConnection::adopt(fds[0], benchLimits());
    auto receiver = XpcConnection::adopt(fds[1], benchLimits());
    std::mutex mutex;
    std::condition_variable changed;
    qint64 received = 0;
    XpcExportedObject object;
    object.message = [&](XpcEnvelope&& m) {
        const std::lock_guard lock(mutex);
        received += m.args.value(QStringLiteral("p")).toByteArray().size();
        changed.notify_all();
        return true;
    };
    receiver->setExportedObject(object);
    sender->resume();
    receiver->resume();
    const QCborMap payload{{QStringLiteral("p"), QByteArray(kFrame, 'q')}};
    const int memfd = ::memfd_create("bench", MFD_CLOEXEC);
    const int passed[] = {memfd};
    qint64 expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i) {
            if (!sender->send(QStringLiteral("chunk"), payload,
                              withDescriptor ? std::span<const int>(passed) : std::span<const int>())) {
                state.SkipWithError("send refused");
                break;
            }
        }
        expected += kFrames * kFrame;
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return received >= expected; });
    }
    ::close(memfd);
    state.SetBytesProcessed(state.iterations() * kFrames * kFrame);
}

void BM_ChannelFrames(benchmark::State& state)
{
    qv::bench::declare(state, "BM_RawSocketpair");
    channel(state, false);
}
BENCHMARK(BM_ChannelFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChannelFramesWithDescriptor(benchmark::State& state)
{
    qv::bench::declare(state, "BM_RawSocketpair");
    channel(state, true);
}
BENCHMARK(BM_ChannelFramesWithDescriptor)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same bytes, written and read raw on a socketpair by two threads.
void BM_RawSocketpair(benchmark::State& state)
{
    int fds[2];
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
    const QByteArray chunk(kFrame, 'q');
    for (auto _ : state) {
        std::thread reader([&] {
            std::vector<char> buffer(256 * 1024);
            qint64 left = kFrames * kFrame;
            while (left > 0) {
                const ssize_t n = ::read(fds[1], buffer.data(), buffer.size());
                if (n <= 0)
                    break;
                left -= n;
            }
        });
        for (int i = 0; i < kFrames; ++i) {
            qint64 done = 0;
            while (done < kFrame) {
                const ssize_t n = ::write(fds[0], chunk.constData() + done, size_t(kFrame - done));
                if (n <= 0)
                    break;
                done += n;
            }
        }
        reader.join();
    }
    ::close(fds[0]);
    ::close(fds[1]);
    state.SetBytesProcessed(state.iterations() * kFrames * kFrame);
}
BENCHMARK(BM_RawSocketpair)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
