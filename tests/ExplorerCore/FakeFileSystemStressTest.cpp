#include <thread>

#include <QSet>

#include <gtest/gtest.h>

#include "ExplorerCore/FakeFileSystem.h"

using namespace qv::explorer;

namespace {

// Eight workers copy, list and trash on one instance at once; every trashed copy must land under its own name,
// with its file inside, and nothing may be lost on the way.
TEST(FakeFileSystemStressTest, ConcurrentCopyListAndTrashLoseNothing)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 60;
    FakeFileSystem fs;
    for (int t = 0; t < kThreads; ++t)
        fs.add(QStringLiteral("/w%1/item/file.txt").arg(t), false, t);
    std::vector<QStringList> landed(kThreads);
    std::vector<int> failures(kThreads, 0);
    {
        std::vector<std::jthread> workers;
        for (int t = 0; t < kThreads; ++t)
            workers.emplace_back([&, t] {
                const QString home = QStringLiteral("/w%1").arg(t);
                for (int r = 0; r < kRounds; ++r) {
                    const QString copy = home + QStringLiteral("/copy%1").arg(r);
                    if (!fs.copyItem(home + u"/item", copy, {}))
                        ++failures[t];
                    const auto mine = fs.contents(home, {});
                    if (!mine || mine->size() != 2)
                        ++failures[t];
                    if (!fs.contents(u"/"_qs, {}))
                        ++failures[t];
                    const auto trashed = fs.trashItem(copy, {});
                    if (trashed)
                        landed[t].append(*trashed);
                    else
                        ++failures[t];
                }
            });
    }
    QSet<QString> all;
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failures[t], 0) << "worker " << t;
        for (const QString& path : landed[t]) {
            EXPECT_EQ(fs.size(path + u"/file.txt"), t) << path.toStdString();
            all.insert(path);
        }
    }
    EXPECT_EQ(all.size(), qsizetype(kThreads) * kRounds);
    const auto trash = fs.contents(u"/.Trash"_qs, {});
    ASSERT_TRUE(trash);
    EXPECT_EQ(trash->size(), qsizetype(kThreads) * kRounds);
    EXPECT_EQ(fs.trashed().size(), qsizetype(kThreads) * kRounds);
}

}  // namespace
