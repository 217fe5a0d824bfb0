#include <QRegularExpression>

#include <gtest/gtest.h>

#include "ExplorerCore/CopyMoveOperation.h"
#include "ExplorerCore/FakeFileSystem.h"

using namespace qv::explorer;
using namespace std::chrono_literals;

namespace {

const QString kPhoneMount = QStringLiteral("/run/user/0/quorvelle/phones/Quorvelle-Pixel");
const QString kCard = kPhoneMount + QStringLiteral("/Card");

class CopyMoveOperationTest : public ::testing::Test {
protected:
    CopyMoveOperationTest()
    {
        fs->setVolume(QStringLiteral("home"), QStringLiteral("/home"));
        fs->setVolume(QStringLiteral("media"), QStringLiteral("/media"));
        fs->setVolume(QStringLiteral("phone"), kPhoneMount);
        fs->add(QStringLiteral("/home/dst"), true);
        fs->add(kCard, true);
    }

    OperationReport run(const QStringList& sources, const QString& destination, ClipboardMode mode,
                        ConflictPolicy policy = conflict::Rename{}, std::stop_token stop = {},
                        CopyMoveOperation::PhoneFreeSpace phoneFree = {})
    {
        CopyMoveOperation operation(sources, destination, mode, fs, std::move(policy), 500ms, std::move(phoneFree),
                                    [this](CopyMoveOperation::Duration pause, std::stop_token) {
                                        pauses.append(pause);
                                        if (onPause)
                                            onPause();
                                    },
                                    {}, [](std::function<void()> work) { work(); });
        return operation.run([this](const OperationProgress& p) { progress.append(p); }, stop);
    }

    QStringList leftovers(const QString& folder) const
    {
        QStringList found;
        const auto listed = fs->contents(folder, {});
        for (const auto& entry : listed.value_or(QList<FileEntry>{}))
            if (entry.name.startsWith(u"~quorvelle-"))
                found << entry.name;
        return found;
    }

    std::shared_ptr<FakeFileSystem> fs = std::make_shared<FakeFileSystem>();
    QList<OperationProgress> progress;
    QList<CopyMoveOperation::Duration> pauses;
    std::function<void()> onPause;
};

TEST_F(CopyMoveOperationTest, SpaceIsCheckedOnceBeforeAnyItemAgainstWhatWillBeWritten)
{
    fs->add("/home/src/a", false, 5);
    fs->add("/home/src/b", false, 6);
    fs->add("/media/c", false, 4);
    struct Case {
        const char* name;
        ClipboardMode mode;
        QStringList sources;
        QString destination;
        std::optional<qint64> localFree;
        std::optional<quint64> phoneFree;
        bool outOfSpace;
    };
    const Case cases[] = {
        {"one byte short", ClipboardMode::copy, {"/home/src/a", "/home/src/b"}, "/home/dst", 10, {}, true},
        {"exactly enough", ClipboardMode::copy, {"/home/src/a", "/home/src/b"}, "/home/dst", 11, {}, false},
        {"unknown free space", ClipboardMode::copy, {"/home/src/a"}, "/home/dst", {}, {}, false},
        // A move within one volume only renames: a full disk does not stop it.
        {"move within a volume", ClipboardMode::cut, {"/home/src/a"}, "/home/dst", 0, {}, false},
        {"move across volumes", ClipboardMode::cut, {"/media/c"}, "/home/dst", 3, {}, true},
        {"the phone has less than the disk", ClipboardMode::copy, {"/home/src/a"}, kCard, 100, 4, true},
        {"the phone's figure alone", ClipboardMode::copy, {"/home/src/a"}, kCard, {}, 5, false},
        {"no figure from the phone", ClipboardMode::copy, {"/home/src/a"}, kCard, 5, {}, false},
        {"a figure past the signed range", ClipboardMode::copy, {"/home/src/a"}, kCard, 5, ~quint64(0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        progress.clear();
        fs->setAvailableCapacity(c.localFree);
        std::stop_source stopped;
        if (!c.outOfSpace)
            stopped.request_stop();  // only whether the space check let it through matters here
        const auto report = run(c.sources, c.destination, c.mode, conflict::Rename{}, stopped.get_token(),
                                [&](const QString&) { return c.phoneFree; });
        ASSERT_EQ(report.outcomes.size(), c.sources.size());
        for (const auto& outcome : report.outcomes)
            EXPECT_EQ(outcome.error, c.outOfSpace ? OperationError::outOfSpace : OperationError::cancelled);
        EXPECT_TRUE(progress.isEmpty());
    }
    EXPECT_FALSE(fs->exists("/home/dst/a"));

    // Folders count nothing against the free space; the progress counts the files and bytes they hold.
    fs->setAvailableCapacity(0);
    fs->add("/home/src/folder/inner", false, 50);
    const auto folders = run({"/home/src/folder"}, "/home/dst", ClipboardMode::copy);
    EXPECT_TRUE(folders.isCompleteSuccess());
    EXPECT_EQ(progress.last(), (OperationProgress{1, 1, 50, 50, "folder", false}));
    EXPECT_TRUE(fs->exists("/home/dst/folder/inner"));
}

TEST_F(CopyMoveOperationTest, InvalidDestinationsAndItemsPastedOntoThemselves)
{
    fs->add("/home/a/b/c", true);
    fs->add("/home/a/bc", true);
    fs->add("/home/x/f.txt", false, 3);
    fs->add("/home/x/f (2).txt", false, 1);

    const auto inside = run({"/home/a/b"}, "/home/a/b/c", ClipboardMode::copy);
    EXPECT_EQ(inside.outcomes[0].error, OperationError::invalidDestination);
    const auto onto = run({"/home/a/b"}, "/home/a/b", ClipboardMode::cut);
    EXPECT_EQ(onto.outcomes[0].error, OperationError::invalidDestination);
    const auto beside = run({"/home/a/b"}, "/home/a/bc", ClipboardMode::copy);
    EXPECT_EQ(beside.outcomes[0].destination, QStringLiteral("/home/a/bc/b"));

    // Copied onto itself: the next free number. Moved onto itself: nothing happens, and that is a success.
    const auto copied = run({"/home/x/f.txt"}, "/home/x/", ClipboardMode::copy, conflict::Skip{});
    EXPECT_EQ(copied.outcomes[0], (ItemOutcome{"/home/x/f.txt", "/home/x/f (3).txt", std::nullopt}));
    EXPECT_EQ(fs->size("/home/x/f (3).txt"), 3);
    const auto moved = run({"/home/x/f.txt"}, "/home/x", ClipboardMode::cut, conflict::Skip{});
    EXPECT_EQ(moved.outcomes[0], (ItemOutcome{"/home/x/f.txt", "/home/x/f.txt", std::nullopt}));
    EXPECT_TRUE(fs->exists("/home/x/f.txt"));
    EXPECT_TRUE(fs->trashed().isEmpty());

    const auto gone = run({"/home/x/missing"}, "/home/dst", ClipboardMode::copy);
    EXPECT_EQ(gone.outcomes[0].error, OperationError::sourceDisappeared);
}

TEST_F(CopyMoveOperationTest, NumberedNamesRunToNineHundredNinetyNineThenAUuid)
{
    fs->add("/home/src/photo.jpg", false, 1);
    fs->add("/home/dst/photo.jpg", false, 2);
    for (int n = 2; n <= 999; ++n)
        fs->add(QStringLiteral("/home/dst/photo (%1).jpg").arg(n), false, 2);
    const auto report = run({"/home/src/photo.jpg"}, "/home/dst", ClipboardMode::copy, conflict::Rename{});
    ASSERT_TRUE(report.isCompleteSuccess());
    const QString name = report.outcomes[0].destination->section(u'/', -1);
    EXPECT_TRUE(QRegularExpression("^photo \\([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\)\\.jpg$")
                    .match(name)
                    .hasMatch())
        << name.toStdString();
}

TEST_F(CopyMoveOperationTest, ConflictsSkippedAskedAndCancelled)
{
    for (int i = 1; i <= 5; ++i) {
        fs->add(QStringLiteral("/home/src/f%1").arg(i), false, i);
        fs->add(QStringLiteral("/home/dst/f%1").arg(i), false, 10 + i);
    }
    const auto skipped = run({"/home/src/f1"}, "/home/dst", ClipboardMode::copy, conflict::Skip{});
    EXPECT_EQ(skipped.outcomes[0],
              (ItemOutcome{"/home/src/f1", std::nullopt, OperationError::destinationExists, false, true}));
    EXPECT_EQ(skipped.skipped().size(), 1);
    EXPECT_EQ(skipped.failed().size(), 1);
    EXPECT_TRUE(skipped.failures().isEmpty());

    // The first conflict renamed, the second answered cancel-all: the rest are never looked at.
    QStringList asked;
    const auto answers = [&](const QString& existing, std::stop_token) {
        asked << existing;
        return asked.size() == 1 ? ConflictChoice::rename : ConflictChoice::cancelAll;
    };
    progress.clear();
    const auto report = run({"/home/src/f1", "/home/src/f2", "/home/src/f3", "/home/src/f4", "/home/src/f5"},
                            "/home/dst", ClipboardMode::copy, conflict::Ask{answers});
    EXPECT_EQ(asked, (QStringList{"/home/dst/f1", "/home/dst/f2"}));
    ASSERT_EQ(report.outcomes.size(), 5);
    EXPECT_EQ(report.outcomes[0].destination, QStringLiteral("/home/dst/f1 (2)"));
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(report.outcomes[i].error, OperationError::cancelled) << i;
    EXPECT_EQ(fs->size("/home/dst/f2"), 12);
    EXPECT_EQ(progress.size(), 4);
    EXPECT_TRUE(report.failures().isEmpty());
}

TEST_F(CopyMoveOperationTest, OverwriteTrashesLocallyAndNeverReplacesWhatHoldsTheSource)
{
    fs->add("/home/src/report.txt", false, 7);
    fs->add("/home/dst/report.txt", false, 99);
    const auto replaced = run({"/home/src/report.txt"}, "/home/dst", ClipboardMode::copy, conflict::Overwrite{});
    EXPECT_EQ(replaced.outcomes[0],
              (ItemOutcome{"/home/src/report.txt", "/home/dst/report.txt", std::nullopt, true, false}));
    EXPECT_EQ(fs->trashed(), QStringList{"/home/dst/report.txt"});
    EXPECT_EQ(fs->size("/home/dst/report.txt"), 7);

    // The folder to be replaced holds the item being moved.
    fs->add("/home/box/box", false, 1);
    const auto invalid = run({"/home/box/box"}, "/home", ClipboardMode::cut, conflict::Overwrite{});
    EXPECT_EQ(invalid.outcomes[0].error, OperationError::invalidDestination);
    EXPECT_TRUE(fs->exists("/home/box/box"));
    EXPECT_EQ(fs->trashed(), QStringList{"/home/dst/report.txt"});
}

TEST_F(CopyMoveOperationTest, OverwriteInsideAPhoneKeepsTheOldItemUntilTheNewOneIsInPlace)
{
    fs->add("/home/src/song.mp3", false, 7);
    fs->add(kCard + "/song.mp3", false, 99);
    const auto replaced = run({"/home/src/song.mp3"}, kCard, ClipboardMode::copy, conflict::Overwrite{});
    EXPECT_EQ(replaced.outcomes[0],
              (ItemOutcome{"/home/src/song.mp3", kCard + "/song.mp3", std::nullopt, true, false}));
    EXPECT_EQ(fs->size(kCard + "/song.mp3"), 7);
    EXPECT_TRUE(fs->trashed().isEmpty());
    EXPECT_EQ(fs->permanentlyRemoved().size(), 1);
    EXPECT_TRUE(leftovers(kCard).isEmpty());

    // A copy that fails or does not verify keeps the phone's own item whole.
    fs->add("/home/src/broken.mp3", false, 7);
    fs->add("/home/src/bad.mp3", false, 7);
    fs->add(kCard + "/broken.mp3", false, 99);
    fs->add(kCard + "/bad.mp3", false, 98);
    fs->failCopy("/home/src/broken.mp3", OperationError::outOfSpace);
    fs->corruptVerification("/home/src/bad.mp3");
    const auto failed =
        run({"/home/src/broken.mp3", "/home/src/bad.mp3"}, kCard, ClipboardMode::copy, conflict::Overwrite{});
    EXPECT_EQ(failed.outcomes[0].error, OperationError::outOfSpace);
    EXPECT_EQ(failed.outcomes[1].error, OperationError::verificationFailed);
    EXPECT_EQ(fs->size(kCard + "/broken.mp3"), 99);
    EXPECT_EQ(fs->size(kCard + "/bad.mp3"), 98);
    EXPECT_TRUE(leftovers(kCard).isEmpty());

    // Names near the limit still fit once the staging prefix is added.
    const QString longName = QString(250, u'é').left(120) + QStringLiteral(".mp3");
    const QString staged = CopyMoveOperation::stagingName(longName, QStringLiteral("0123"));
    EXPECT_LE(staged.toUtf8().size(), 255);
    EXPECT_TRUE(staged.startsWith(u"~quorvelle-0123-"));
    EXPECT_EQ(CopyMoveOperation::stagingName("a.mp3", "r"), QStringLiteral("~quorvelle-r-a.mp3"));
}

TEST_F(CopyMoveOperationTest, FailuresRemoveOnlyWhatThisRunMade)
{
    fs->add("/home/src/unverified", false, 3);
    fs->add("/home/src/raced", false, 3);
    fs->corruptVerification("/home/src/unverified");
    fs->occupyDestinationDuringCopy("/home/src/raced", 42);
    const auto report = run({"/home/src/unverified", "/home/src/raced"}, "/home/dst", ClipboardMode::copy);
    EXPECT_EQ(report.outcomes[0].error, OperationError::verificationFailed);
    EXPECT_FALSE(fs->exists("/home/dst/unverified"));
    EXPECT_EQ(report.outcomes[1].error, OperationError::destinationExists);
    EXPECT_EQ(fs->size("/home/dst/raced"), 42);

    // A move that reported an error although it landed is a success; one that did not land keeps its source.
    fs->add("/home/src/landed", false, 1);
    fs->add("/home/src/stuck", false, 1);
    fs->failMove("/home/src/landed", OperationError::unknown, true);
    fs->failMove("/home/src/stuck", OperationError::permissionDenied);
    const auto moved = run({"/home/src/landed", "/home/src/stuck"}, "/home/dst", ClipboardMode::cut);
    EXPECT_EQ(moved.outcomes[0], (ItemOutcome{"/home/src/landed", "/home/dst/landed", std::nullopt}));
    EXPECT_EQ(moved.outcomes[1].error, OperationError::permissionDenied);
    EXPECT_TRUE(fs->exists("/home/src/stuck"));

    // Across volumes the source goes only after a verified copy; a refused removal leaves both and says so.
    fs->add("/media/keep", false, 2);
    fs->failRemove("/media/keep", OperationError::permissionDenied);
    const auto across = run({"/media/keep"}, "/home/dst", ClipboardMode::cut);
    EXPECT_EQ(across.outcomes[0].error, OperationError::permissionDenied);
    EXPECT_TRUE(fs->exists("/media/keep"));
}

TEST_F(CopyMoveOperationTest, AStopMidRunRemovesTheUnfinishedCopyAndCancelsTheRest)
{
    QStringList sources;
    for (int i = 1; i <= 5; ++i) {
        sources << QStringLiteral("/home/src/f%1").arg(i);
        fs->add(sources.last(), false, 1);
    }
    std::stop_source stop;
    fs->setOnCopied([&](const QString& source) {
        if (source == u"/home/src/f3")
            stop.request_stop();
    });
    const auto report = run(sources, "/home/dst", ClipboardMode::copy, conflict::Rename{}, stop.get_token());
    ASSERT_EQ(report.outcomes.size(), 5);
    EXPECT_TRUE(report.outcomes[0].succeeded());
    EXPECT_TRUE(report.outcomes[1].succeeded());
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(report.outcomes[i].error, OperationError::cancelled) << i;
    EXPECT_TRUE(fs->exists("/home/dst/f2"));
    EXPECT_FALSE(fs->exists("/home/dst/f3"));
    EXPECT_EQ(progress.last().completedItems, 3);

    // Stopped after the conflict test but before the copy began: what is at the target is not this run's.
    fs->add("/home/src/late", false, 1);
    fs->add("/home/dst/late", false, 77);
    std::stop_source early;
    int entries = 0;
    // The size (looked up once a run), the item's lookup, then the target's existence test.
    fs->setOnEntry([&] {
        if (++entries == 3)
            early.request_stop();
    });
    const auto stopped =
        run({"/home/src/late"}, "/home/dst", ClipboardMode::copy, conflict::Rename{}, early.get_token());
    EXPECT_EQ(stopped.outcomes[0].error, OperationError::cancelled);
    EXPECT_EQ(fs->size("/home/dst/late"), 77);
}

TEST_F(CopyMoveOperationTest, DeliveryWaitsForThePhonePollByPoll)
{
    for (const char* name : {"a", "b", "c"})
        fs->add(QStringLiteral("/home/src/") + name, false, 1);
    fs->failCopy("/home/src/b", OperationError::permissionDenied);
    fs->setDeviceUploadStates({DeviceUploadState::pending, DeviceUploadState::pending, DeviceUploadState::done},
                              kCard + "/a");
    fs->setDeviceUploadStates({DeviceUploadState::pending, DeviceUploadState::failed}, kCard + "/c");
    const auto report = run({"/home/src/a", "/home/src/b", "/home/src/c"}, kCard, ClipboardMode::copy);
    QList<OperationProgress> sending;
    for (const auto& p : progress)
        if (p.isSendingToDevice)
            sending << p;
    // Two waiting items; "c" leaves at the second pass, "a" at the third.
    EXPECT_EQ(sending,
              (QList<OperationProgress>{{0, 2, 0, 0, "a", true}, {0, 2, 0, 0, "a", true}, {1, 2, 0, 0, "a", true}}));
    EXPECT_EQ(pauses, (QList<CopyMoveOperation::Duration>{500ms, 500ms}));
    EXPECT_EQ(report.outcomes[0], (ItemOutcome{"/home/src/a", kCard + "/a", std::nullopt}));
    EXPECT_EQ(report.outcomes[1].error, OperationError::permissionDenied);
    EXPECT_EQ(report.outcomes[2], (ItemOutcome{"/home/src/c", std::nullopt, OperationError::deviceTransferFailed}));
    EXPECT_FALSE(fs->exists(kCard + "/c"));

    // Nothing to wait for: no sending progress at all.
    progress.clear();
    fs->failCopy("/home/src/a", OperationError::outOfSpace);
    run({"/home/src/a"}, kCard, ClipboardMode::copy, conflict::Skip{});
    for (const auto& p : progress)
        EXPECT_FALSE(p.isSendingToDevice);
}

// A phone answers the close of a copied file with why it did not take it: an error of no other kind is the phone's
// not receiving the item, and a known kind (no space, gone) stays what it is. A copy elsewhere keeps "unknown".
TEST_F(CopyMoveOperationTest, ACopyThePhoneDidNotTakeAtItsCloseSaysSo)
{
    struct Case {
        const char* name;
        QString destination;
        OperationError copyError;
        OperationError told;
    };
    const Case cases[] = {
        {"phone, unknown", kCard, OperationError::unknown, OperationError::deviceTransferFailed},
        {"phone, full", kCard, OperationError::outOfSpace, OperationError::outOfSpace},
        {"phone, gone", kCard, OperationError::deviceDisconnected, OperationError::deviceDisconnected},
        {"disk, unknown", QStringLiteral("/home/dst"), OperationError::unknown, OperationError::unknown},
    };
    fs->add("/home/dst", true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = QStringLiteral("/home/src/") + QString::fromUtf8(c.name);
        fs->add(source, false, 1);
        fs->failCopy(source, c.copyError);
        const auto report = run({source}, c.destination, ClipboardMode::copy);
        ASSERT_EQ(report.outcomes.size(), 1);
        EXPECT_EQ(report.outcomes[0].error, c.told);
        EXPECT_FALSE(report.outcomes[0].destination);
        EXPECT_TRUE(fs->exists(source));
    }
}

// A phone answers each file's close once it has the file, which takes long for a large one: from the close on, the
// progress says the item is being sent to the phone instead of standing at its last byte. A copy elsewhere never does.
TEST_F(CopyMoveOperationTest, TheWaitForThePhonesAnswerToAFilesCloseIsToldAsSending)
{
    fs->setObservesCopies(true);
    fs->add(QStringLiteral("/home/src/filme ç.mp4"), false, 4000);
    for (const QString& destination : {kCard, QStringLiteral("/home/dst")}) {
        SCOPED_TRACE(destination.toStdString());
        progress.clear();
        const auto report = run({QStringLiteral("/home/src/filme ç.mp4")}, destination, ClipboardMode::copy);
        ASSERT_TRUE(report.isCompleteSuccess());
        QList<OperationProgress> sending;
        for (const auto& p : progress)
            if (p.isSendingToDevice)
                sending << p;
        if (destination == kCard) {
            // Told at the close, with every byte written; the delivery wait after the run may tell it again.
            ASSERT_FALSE(sending.isEmpty());
            EXPECT_EQ(sending.first(),
                      (OperationProgress{0, 1, 4000, 4000, QStringLiteral("filme ç.mp4"), true}));
        } else {
            EXPECT_TRUE(sending.isEmpty());
        }
    }
}

TEST_F(CopyMoveOperationTest, MovedSourcesGoOnlyOnceThePhoneHasTheirCopies)
{
    fs->add("/home/src/one", false, 1);
    fs->add("/home/src/two", false, 1);
    fs->add("/home/src/three", false, 1);
    fs->setDeviceUploadStates({DeviceUploadState::pending, DeviceUploadState::done}, kCard + "/one");
    fs->setDeviceUploadStates({DeviceUploadState::notApplicable}, kCard + "/two");
    fs->setDeviceUploadStates({DeviceUploadState::pending, DeviceUploadState::done}, kCard + "/three");
    QList<bool> sourcePresentWhileWaiting;
    onPause = [&] {
        sourcePresentWhileWaiting << fs->exists("/home/src/one");
        // Someone else deletes this one meanwhile: nothing is left to remove, and that is no failure.
        ASSERT_TRUE(fs->removeItem("/home/src/three", {}).has_value());
    };
    const auto report = run({"/home/src/one", "/home/src/two", "/home/src/three"}, kCard, ClipboardMode::cut);
    EXPECT_EQ(sourcePresentWhileWaiting, QList<bool>{true});
    EXPECT_TRUE(report.isCompleteSuccess());
    for (const char* name : {"one", "two", "three"}) {
        EXPECT_FALSE(fs->exists(QStringLiteral("/home/src/") + name)) << name;
        EXPECT_TRUE(fs->exists(kCard + u'/' + QString::fromLatin1(name))) << name;
    }

    // An upload that fails or cannot be read: the written copy goes, the source stays.
    fs->add("/home/src/unread", false, 1);
    fs->setDeviceUploadStates({DeviceUploadState::failed}, kCard + "/unread");
    const auto unread = run({"/home/src/unread"}, kCard, ClipboardMode::cut);
    EXPECT_EQ(unread.outcomes[0].error, OperationError::deviceTransferFailed);
    EXPECT_TRUE(fs->exists("/home/src/unread"));
    EXPECT_FALSE(fs->exists(kCard + "/unread"));

    // Moved within the phone, the item is its only copy: a failed upload never deletes it.
    fs->add(kCard + "/Music", true);
    fs->setDeviceUploadStates({DeviceUploadState::failed}, kCard + "/Music/one");
    const auto within = run({kCard + "/one"}, kCard + "/Music", ClipboardMode::cut);
    EXPECT_EQ(within.outcomes[0],
              (ItemOutcome{kCard + "/one", kCard + "/Music/one", OperationError::deviceTransferFailed}));
    EXPECT_TRUE(fs->exists(kCard + "/Music/one"));
}

TEST_F(CopyMoveOperationTest, AStopDuringTheWaitLeavesSourcesAndCopies)
{
    fs->add("/home/src/a", false, 1);
    fs->add("/home/src/b", false, 1);
    fs->setDeviceUploadStates({DeviceUploadState::pending}, kCard + "/a");
    fs->setDeviceUploadStates({DeviceUploadState::pending}, kCard + "/b");
    std::stop_source stop;
    onPause = [&] { stop.request_stop(); };
    const auto report =
        run({"/home/src/a", "/home/src/b"}, kCard, ClipboardMode::cut, conflict::Rename{}, stop.get_token());
    EXPECT_EQ(report.outcomes[0], (ItemOutcome{"/home/src/a", std::nullopt, OperationError::cancelled}));
    EXPECT_EQ(report.outcomes[1], (ItemOutcome{"/home/src/b", std::nullopt, OperationError::cancelled}));
    for (const char* name : {"a", "b"}) {
        EXPECT_TRUE(fs->exists(QStringLiteral("/home/src/") + name));
        EXPECT_TRUE(fs->exists(kCard + u'/' + QString::fromLatin1(name)));
    }
    EXPECT_EQ(pauses.size(), 1);

    // The real sleeper wakes at once for a raised token.
    std::stop_source raised;
    raised.request_stop();
    CopyMoveOperation::sleepUnlessStopped(std::chrono::hours(1), raised.get_token());

    CopyMoveOperation copy({}, "/home/dst", ClipboardMode::copy, fs, conflict::Skip{}, 1s);
    CopyMoveOperation move({}, "/home/dst", ClipboardMode::cut, fs, conflict::Skip{}, 1s);
    EXPECT_EQ(copy.title(), "explorer.operation.copy");
    EXPECT_EQ(move.title(), "explorer.operation.move");
}

}  // namespace
