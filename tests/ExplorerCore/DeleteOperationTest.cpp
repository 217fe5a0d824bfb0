#include <gtest/gtest.h>

#include "ExplorerCore/DeleteOperation.h"
#include "ExplorerCore/FakeFileSystem.h"

using namespace qv::explorer;

namespace {

class DeleteOperationTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeFileSystem> fs = std::make_shared<FakeFileSystem>();
    QList<OperationProgress> progress;

    OperationReport run(const QStringList& sources, bool permanent, std::stop_token stop = {})
    {
        DeleteOperation operation(sources, permanent, fs);
        return operation.run([this](const OperationProgress& p) { progress.append(p); }, stop);
    }
    static QStringList sources(const OperationReport& report)
    {
        QStringList out;
        for (const auto& outcome : report.outcomes)
            out.append(outcome.source);
        return out;
    }
};

TEST_F(DeleteOperationTest, HandlesEachSelectedItemOnceAndNothingBelowAnother)
{
    for (const char* path : {"/a/b/c.txt", "/a/bc", "/x"})
        fs->add(path, false);
    struct Case {
        const char* name;
        QStringList selected;
        QStringList handled;
    };
    const Case cases[] = {
        {"nested", {"/a", "/a/b", "/a/b/c.txt"}, {"/a"}},
        {"near names", {"/a/b", "/a/bc"}, {"/a/b", "/a/bc"}},
        {"repeats", {"/x", "/x/", "/x"}, {"/x"}},
        {"the root", {"/x", "/"}, {"/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteOperation operation(c.selected, true, fs);
        // Nothing is removed: only the filter is looked at, through a stop raised before the first item.
        std::stop_source stopped;
        stopped.request_stop();
        const auto report = operation.run({}, stopped.get_token());
        EXPECT_EQ(sources(report), c.handled);
        for (const auto& outcome : report.outcomes)
            EXPECT_EQ(outcome.error, OperationError::cancelled);
    }
    EXPECT_TRUE(fs->permanentlyRemoved().isEmpty());
    const auto empty = run({}, false);
    EXPECT_TRUE(empty.outcomes.isEmpty());
    EXPECT_TRUE(progress.isEmpty());
}

TEST_F(DeleteOperationTest, TrashGivesTheTrashPlaceAndPermanentDeleteNone)
{
    fs->add("/docs/report.pdf", false, 10);
    fs->add("/docs/gone.txt", false, 1);
    fs->add("/docs/locked", false, 1);
    fs->failTrash("/docs/locked", OperationError::permissionDenied);
    const auto trashed = run({"/docs/report.pdf", "/docs/missing", "/docs/locked"}, false);
    ASSERT_EQ(trashed.outcomes.size(), 3);
    // Exactly where the gateway put it.
    EXPECT_EQ(trashed.outcomes[0].destination, QStringLiteral("/.Trash/report.pdf"));
    EXPECT_TRUE(fs->exists("/.Trash/report.pdf"));
    EXPECT_EQ(trashed.outcomes[0].error, std::nullopt);
    EXPECT_EQ(trashed.outcomes[1].error, OperationError::sourceDisappeared);
    EXPECT_EQ(trashed.outcomes[2].error, OperationError::permissionDenied);
    // The vanished item never reached the trash call.
    EXPECT_EQ(fs->trashed(), QStringList{"/docs/report.pdf"});
    EXPECT_EQ(progress.size(), 6);
    EXPECT_EQ(progress.first(), (OperationProgress{0, 3, 0, 0, "report.pdf", false}));
    EXPECT_EQ(progress.last(), (OperationProgress{3, 3, 0, 0, "locked", false}));

    const auto removed = run({"/docs/gone.txt"}, true);
    ASSERT_EQ(removed.outcomes.size(), 1);
    EXPECT_EQ(removed.outcomes[0], (ItemOutcome{"/docs/gone.txt", std::nullopt, std::nullopt}));
    EXPECT_EQ(fs->permanentlyRemoved(), QStringList{"/docs/gone.txt"});
    EXPECT_FALSE(fs->exists("/docs/gone.txt"));
    for (const auto& outcome : trashed.outcomes + removed.outcomes) {
        EXPECT_FALSE(outcome.overwrote);
        EXPECT_FALSE(outcome.wasSkipped);
    }
}

TEST_F(DeleteOperationTest, StopDuringAnItemCancelsItAndTheRest)
{
    for (int i = 1; i <= 5; ++i)
        fs->add(QStringLiteral("/f%1").arg(i), false);
    std::stop_source stop;
    int entries = 0;
    // Raised while the second item's existence is being checked: its check after that sees it.
    fs->setOnEntry([&] {
        if (++entries == 2)
            stop.request_stop();
    });
    const auto report = run({"/f1", "/f2", "/f3", "/f4", "/f5"}, false, stop.get_token());
    ASSERT_EQ(report.outcomes.size(), 5);
    EXPECT_EQ(report.outcomes[0].error, std::nullopt);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(report.outcomes[i].error, OperationError::cancelled) << i;
    EXPECT_EQ(fs->trashed(), QStringList{"/f1"});
    EXPECT_TRUE(fs->exists("/f2"));
    // Two reports for each started item, none for the items never started.
    EXPECT_EQ(progress.size(), 4);
    EXPECT_EQ(progress.last().completedItems, 2);

    DeleteOperation permanent({"/f2"}, true, fs);
    DeleteOperation trash({"/f2"}, false, fs);
    EXPECT_EQ(permanent.title(), "explorer.operation.deletePermanently");
    EXPECT_EQ(trash.title(), "explorer.operation.trash");
}

}  // namespace
