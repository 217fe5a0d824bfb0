// A 1 GiB MTP download by partial reads (8 MiB a request) from the in-memory camera driver into a file, through the
// image-capture backend, beside copying a 1 GiB local file to a file in 8 MiB reads and writes in the same
// iteration (the floor: the download writes the same bytes, and the driver copies each chunk once more).
//
//   build-release/bench/PhonesBackendBench
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "Phones/FakeCameraDriver.h"
#include "Phones/ImageCaptureBackend.h"
#include "PhonesCore/PTPCodec.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/PosixFiles.h"
#include "SideBySide.h"

namespace {

using qv::phones::FakeCameraDriver;
using qv::phones::ImageCaptureBackend;
using Codec = qv::phonescore::PTPCodec;

constexpr qint64 kSize = qint64(1) << 30;
constexpr qint64 kChunk = 8 << 20;
constexpr quint32 kCard = 0x20001;

// The peer: the same bytes from a local file to another.
double copyFile(const QByteArray& from, const QByteArray& to)
{
    const auto start = qv::bench::Clock::now();
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (in < 0 || out < 0)
        return -1;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), size_t(buffer.size()));
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        if (!qv::posix::writeAll(out, QByteArrayView(buffer.constData(), got))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    ::close(out);
    ::unlink(to.constData());
    return ok ? qv::bench::seconds(qv::bench::Clock::now() - start) : -1;
}

void BM_MTPDownload(benchmark::State& state)
{
    QTemporaryDir dir;
    FakeCameraDriver::Seed seed;
    seed.storages = {{0x10001, QStringLiteral("Interno")}, {kCard, QStringLiteral("Cartão")}};
    auto driver = std::make_shared<FakeCameraDriver>(std::move(seed));
    {
        QByteArray contents(kSize, Qt::Uninitialized);
        for (qsizetype i = 0; i < contents.size(); i += 4096)
            contents[i] = char(i / 4096);
        const auto info = Codec::encodeObjectInfo(Codec::ObjectInfo::file(QStringLiteral("big.bin"), kSize, kCard, 0));
        (void)driver->sendPTP(Codec::command(Codec::Operation::sendObjectInfo, {kCard, 0}), *info, {});
        (void)driver->sendPTP(Codec::command(Codec::Operation::sendObject), contents, {});
        QFile local(dir.filePath(QStringLiteral("local.bin")));
        if (!local.open(QIODevice::WriteOnly) || local.write(contents) != kSize) {
            state.SkipWithError("no local file");
            return;
        }
    }
    ImageCaptureBackend backend(driver, qv::phonescore::PhoneKind::android, QStringLiteral("Armazenamento"),
                                dir.filePath(QStringLiteral("staging")), std::nullopt);
    if (!backend.open({})) {
        state.SkipWithError("the backend did not open");
        return;
    }
    const qv::phonescore::PhonePath path({QStringLiteral("Cartão"), QStringLiteral("big.bin")});
    const QString destination = dir.filePath(QStringLiteral("download.bin"));
    const QByteArray from = qv::FileNameCodec::encode(dir.filePath(QStringLiteral("local.bin")));
    const QByteArray to = qv::FileNameCodec::encode(dir.filePath(QStringLiteral("copy.bin")));
    qv::bench::sideBySide(
        state, kSize,
        [&] {
            const bool done = backend.download(path, destination, {}).has_value();
            QFile::remove(destination);
            return done;
        },
        [&] { return copyFile(from, to); });
}

BENCHMARK(BM_MTPDownload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
