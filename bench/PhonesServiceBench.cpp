// The agent's phones service.
//
// The chunk copy of a 2 GiB transfer file into a descriptor (a download's last step) beside `dd bs=1M` of the same
// file in the same iteration; and the bytes written to a phone's identity file per uploaded item once its table
// holds 100,000 entries (the whole table is rewritten per change). QV_BENCH_TRANSFER_BYTES changes the file size.
//
//   build-release/bench/PhonesServiceBench
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "Phones/IdentityStore.h"
#include "Phones/PhoneDomain.h"
#include "Phones/PhonesService.h"
#include "PhonesCore/FakePhoneBackend.h"
#include "Platform/FileNameCodec.h"
#include "SideBySide.h"

namespace {

using qv::phonescore::ItemIdentityTable;
using qv::phonescore::PhonePath;

qint64 benchTransferBytes()
{
    const char* given = std::getenv("QV_BENCH_TRANSFER_BYTES");
    const qint64 bytes = given ? std::strtoll(given, nullptr, 10) : 0;
    return bytes > 0 && bytes <= (qint64(64) << 30) ? bytes : qint64(2) << 30;
}

bool benchWriteFile(const QByteArray& path, qint64 size)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < chunk.size(); ++i)
        chunk[i] = char(i * 31 + 7);
    bool ok = true;
    for (qint64 left = size; left > 0 && ok;) {
        const qint64 n = std::min<qint64>(left, chunk.size());
        ok = ::write(fd, chunk.constData(), size_t(n)) == n;
        left -= n;
    }
    ::close(fd);
    return ok;
}

void BM_ChunkCopyIntoDescriptor(benchmark::State& state)
{
    const qint64 size = benchTransferBytes();
    QTemporaryDir dir;
    const QString sourcePath = dir.path() + QStringLiteral("/transfer");
    const QByteArray source = qv::FileNameCodec::encode(sourcePath);
    const QByteArray ours = qv::FileNameCodec::encode(QString(dir.path() + QStringLiteral("/ours")));
    const QByteArray theirs = qv::FileNameCodec::encode(QString(dir.path() + QStringLiteral("/theirs")));
    if (!benchWriteFile(source, size)) {
        state.SkipWithError("no room for the transfer file");
        return;
    }
    qv::bench::sideBySide(
        state, size,
        [&] {
            const int fd = ::open(ours.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            const bool ok = fd >= 0 && qv::phones::PhonesService::copyToHandle(sourcePath, fd).has_value();
            ::close(fd);
            return ok;
        },
        [&] {
            return qv::bench::runTool(
                {"dd", "if=" + source.toStdString(), "of=" + theirs.toStdString(), "bs=1M", "status=none"});
        });
}
BENCHMARK(BM_ChunkCopyIntoDescriptor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_IdentityBytesPerUpload(benchmark::State& state)
{
    QTemporaryDir dir;
    const qv::phones::IdentityStore store(dir.filePath(QStringLiteral("ids")));
    ItemIdentityTable table;
    for (int i = 0; i < 100'000; ++i)
        (void)table.identifier(PhonePath({QStringLiteral("DCIM"), QStringLiteral("IMG_%1.jpg").arg(i)}));
    auto backend = std::make_shared<qv::phonescore::FakePhoneBackend>(qv::phonescore::PhoneKind::android);
    auto session = std::make_shared<qv::phonescore::PhoneSession>(backend, qv::phonescore::ContinuousSleeper::shared());
    qint64 written = 0;
    qint64 writes = 0;
    qv::phones::PhoneDomain domain(
        session, [backend] { return backend->capabilities(); }, table,
        [&](const ItemIdentityTable& t) {
            if (store.save(t, QStringLiteral("bench"))) {
                ++writes;
                written += QFileInfo(store.filePath(QStringLiteral("bench"))).size();
            }
        },
        {});
    const QString local = dir.filePath(QStringLiteral("photo"));
    benchWriteFile(qv::FileNameCodec::encode(local), 4096);
    int n = 0;
    for (auto _ : state) {
        if (!domain.upload(local, ItemIdentityTable::rootIdentifier, QStringLiteral("new-%1.jpg").arg(n++))) {
            state.SkipWithError("the upload failed");
            return;
        }
    }
    state.counters["identity_bytes_per_upload"] = benchmark::Counter(double(written) / double(std::max<qint64>(n, 1)));
    state.counters["writes_per_upload"] = benchmark::Counter(double(writes) / double(std::max<qint64>(n, 1)));
}
BENCHMARK(BM_IdentityBytesPerUpload)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
