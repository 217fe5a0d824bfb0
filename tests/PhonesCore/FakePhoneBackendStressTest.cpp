#include <atomic>
#include <thread>
#include <vector>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "PhonesCore/FakePhoneBackend.h"
#include "PhonesCore/LocalFiles.h"

namespace qv::phonescore {
namespace {

// Eight workers upload, rename, move, list, download, ask for thumbnails and delete in folders of their own on one
// phone, while a ninth opens, closes and scripts failures. Every worker must find its own items where it left them,
// and the phone must end with exactly what the workers left.
TEST(FakePhoneBackendStressTest, OverlappingCallsKeepTheStateConsistent)
{
    constexpr int kWorkers = 8;
    constexpr int kRounds = 40;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QList<PhonePath> folders;
    for (int w = 0; w < kWorkers; ++w)
        folders.append(PhonePath({QStringLiteral("w%1").arg(w)}));
    FakePhoneBackend phone(PhoneKind::android, {}, folders);
    std::atomic<bool> done = false;
    std::vector<int> faults(kWorkers, 0);
    std::atomic<int> injected = 0;
    {
        std::thread disturber([&] {
            while (!done) {
                if (phone.open({}))
                    phone.close({});
                phone.failNext(PhoneOperation::list, PhoneError::busy, 3);
                (void)phone.listAll({});
                (void)phone.capabilities();
                (void)phone.thumbnailRequests();
            }
        });
        std::vector<std::jthread> workers;
        for (int w = 0; w < kWorkers; ++w)
            workers.emplace_back([&, w] {
                const PhonePath home = folders[w];
                const QString source = dir.filePath(QStringLiteral("src%1").arg(w));
                const QString target = dir.filePath(QStringLiteral("dst%1").arg(w));
                for (int r = 0; r < kRounds; ++r) {
                    const QByteArray bytes = QByteArray::number(w * 1000 + r);
                    if (!LocalFiles::write(source, bytes)) {
                        ++faults[w];
                        continue;
                    }
                    const auto sub = phone.createFolder(QStringLiteral("r%1").arg(r), home, {});
                    const auto up = phone.upload(source, home, QStringLiteral("f%1").arg(r), {});
                    if (!sub || !up || up->size != bytes.size()) {
                        ++faults[w];
                        continue;
                    }
                    const auto renamed = phone.rename(up->path, QStringLiteral("g%1").arg(r), {});
                    const auto moved = renamed ? phone.move(renamed->path, sub->path, {}) : renamed;
                    if (!moved || phone.contents(moved->path) != bytes)
                        ++faults[w];
                    // The list script of the disturber may fail a listing: try until one answers.
                    std::optional<QList<PhoneObject>> listed;
                    for (int attempt = 0; attempt < 100 && !listed; ++attempt)
                        if (auto l = phone.list(sub->path, {}))
                            listed = std::move(*l);
                        else if (l.error() == PhoneError::busy)
                            ++injected;
                    if (!listed || listed->size() != 1)
                        ++faults[w];
                    if (moved && (!phone.download(moved->path, target, {}) || LocalFiles::read(target, 100) != bytes))
                        ++faults[w];
                    if (moved)
                        (void)phone.thumbnail(moved->path, 64, {});
                    // Every other round's folder goes again, with what it holds.
                    if (r % 2 == 1 && !phone.delete_(sub->path, {}))
                        ++faults[w];
                }
            });
        workers.clear();
        done = true;
        disturber.join();
    }
    for (int w = 0; w < kWorkers; ++w)
        EXPECT_EQ(faults[w], 0) << "worker " << w;
    // The disturber's last list script may still be armed: it lets three calls through and fails one.
    auto all = phone.listAll({});
    for (int attempt = 0; attempt < 4 && !all; ++attempt)
        all = phone.listAll({});
    ASSERT_TRUE(all);
    ASSERT_TRUE(*all);
    // Each worker's folder, and for each even round its folder with one file in it.
    EXPECT_EQ((*all)->size(), qsizetype(kWorkers) * (1 + kRounds));
    for (int w = 0; w < kWorkers; ++w)
        for (int r = 0; r < kRounds; r += 2)
            EXPECT_EQ(phone.contents(PhonePath(
                          {QStringLiteral("w%1").arg(w), QStringLiteral("r%1").arg(r), QStringLiteral("g%1").arg(r)})),
                      QByteArray::number(w * 1000 + r));
    EXPECT_EQ(phone.opens(), phone.closes());
    EXPECT_FALSE(phone.isOpen());
    EXPECT_GE(phone.thumbnailRequests().size(), qsizetype(kWorkers) * kRounds);
}

}  // namespace
}  // namespace qv::phonescore
