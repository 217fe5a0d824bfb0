#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "NotesCore/DraftStore.h"
#include "NotesCore/FileDraftStorage.h"
#include "NotesCore/TextDocument.h"
#include "ScriptedDraftStorage.h"

using namespace qv;
using namespace qv::notes;
using namespace std::chrono_literals;

namespace {

const WallClock::time_point kNow = *fromReferenceSeconds(810000000.0);
constexpr auto kDay = 86400s;

class DraftStoreTest : public ::testing::Test {
protected:
    DraftStoreTest()
    {
        m_store = std::make_unique<DraftStore>(m_storage, 7, true, [this](const QString& path) {
            ++m_fileTests;
            return m_existing.contains(path);
        });
        QObject::connect(m_store.get(), &DraftStore::errorRecorded, m_store.get(),
                         [this](const DraftError& e) { m_errors.append(e); });
    }

    DraftRecord stored(const QUuid& id) const { return m_storage->memory.records.value(id); }
    bool has(const QUuid& id) const { return m_storage->memory.records.contains(id); }
    DraftRecord put(DraftRecord r)
    {
        m_storage->memory.records.insert(r.id, r);
        return r;
    }
    static DraftRecord open(std::optional<QString> file, bool dirty, WallClock::time_point updated, qint64 order = 0)
    {
        return DraftRecord(QUuid::createUuid(), dirty ? QStringLiteral("text") : QString(), std::move(file),
                           TextEncoding::utf8, LineEnding::lf, false, updated, order, std::nullopt, dirty, std::nullopt,
                           std::nullopt);
    }

    std::shared_ptr<qv::notes::test::ScriptedDraftStorage> m_storage =
        std::make_shared<qv::notes::test::ScriptedDraftStorage>();
    QSet<QString> m_existing;
    int m_fileTests = 0;
    std::unique_ptr<DraftStore> m_store;
    QList<DraftError> m_errors;
};

TextDocument document(QString text, std::optional<QString> file, bool dirty)
{
    return TextDocument(std::move(text), std::move(file), TextEncoding::utf8, LineEnding::lf, false, dirty, false,
                        QUuid::createUuid());
}

}  // namespace

TEST_F(DraftStoreTest, SavingAndTheSizeLimit)
{
    const TextDocument hugeClean = document(QString(DraftStore::maxDraftLength + 10, u'x'), "/f.txt", false);
    m_store->save(hugeClean, 0, kNow);
    EXPECT_EQ(stored(hugeClean.draftID).text, QString());  // a clean file's draft holds no text
    EXPECT_EQ(m_store->errorCount(), 0);

    TextDocument dirty = document(QString(DraftStore::maxDraftLength, u'x'), std::nullopt, true);
    m_store->save(dirty, 4, kNow, std::nullopt, QUuid());
    EXPECT_EQ(stored(dirty.draftID).text.size(), DraftStore::maxDraftLength);
    EXPECT_EQ(stored(dirty.draftID).tabOrder, 4);

    dirty.text += u'y';
    m_store->save(dirty, 5, kNow + 1s);
    EXPECT_EQ(stored(dirty.draftID).tabOrder, 4);  // the earlier draft stays
    EXPECT_EQ(m_store->errorCount(), 1);
    EXPECT_EQ(m_store->lastError(), DraftError(DraftStoreError{8388608}));
    EXPECT_EQ(m_errors, QList<DraftError>{DraftStoreError{8388608}});
    EXPECT_FALSE(localizedDescription(DraftStoreError{8388608}).isEmpty());

    EXPECT_FALSE(m_store->retire(dirty, 5, kNow + 2s));
    EXPECT_FALSE(has(dirty.draftID));
    EXPECT_EQ(m_store->errorCount(), 2);

    const TextDocument small = document(QStringLiteral("s"), std::nullopt, true);
    EXPECT_TRUE(m_store->retire(small, 1, kNow));
    EXPECT_EQ(stored(small.draftID).closedAt, kNow);
    m_store->discard(small.draftID);
    EXPECT_FALSE(has(small.draftID));
}

TEST_F(DraftStoreTest, StorageFailuresAreRecorded)
{
    m_storage->failWrites = true;
    EXPECT_TRUE(m_store->retire(document(QStringLiteral("s"), std::nullopt, true), 0, kNow));  // answers by size only
    m_storage->failRemoves = true;
    m_store->discard(QUuid::createUuid());
    EXPECT_EQ(m_store->errorCount(), 2);
    m_storage->failReads = true;
    EXPECT_TRUE(m_store->pruneAndStart(StartupBehavior::restoreSession, kNow).isEmpty());
    EXPECT_TRUE(m_store->retainedDrafts().isEmpty());
    EXPECT_EQ(m_store->errorCount(), 4);
    EXPECT_EQ(m_store->lastError(), DraftError(qv::notes::test::ScriptedDraftStorage::failure()));
    EXPECT_EQ(m_errors.size(), 4);
}

TEST_F(DraftStoreTest, RetentionSetting)
{
    m_store->setOrphanRetentionDays(0);
    EXPECT_EQ(m_store->orphanRetentionDays(), 1);
    m_store->setOrphanRetentionDays(400);
    EXPECT_EQ(m_store->orphanRetentionDays(), 365);

    // Stored as given at construction: with 0 every closed draft and every long-missing file's draft goes.
    DraftStore zero(m_storage, 0, true, [](const QString&) { return false; });
    EXPECT_EQ(zero.orphanRetentionDays(), 0);
    const DraftRecord closed = put(open(std::nullopt, true, kNow).closing(kNow));
    const DraftRecord missing = put(open(QStringLiteral("/gone"), true, kNow).markingMissing(kNow - 1s));
    const DraftRecord untitled = put(open(std::nullopt, true, kNow));
    EXPECT_EQ(zero.pruneAndStart(StartupBehavior::restoreSession, kNow), QList<DraftRecord>{untitled});
    EXPECT_FALSE(has(closed.id));
    EXPECT_FALSE(has(missing.id));
}

TEST_F(DraftStoreTest, ClosedDraftsExpireAtTheRetentionBoundary)
{
    const DraftRecord atLimit = put(open(std::nullopt, true, kNow).closing(kNow - 7 * kDay));
    const DraftRecord justInside = put(open(std::nullopt, true, kNow).closing(kNow - 7 * kDay + 1s));
    const DraftRecord future = put(open(std::nullopt, true, kNow).closing(kNow + kDay));  // clock set back
    // Dates at the ends of the clock's range: the age must not wrap around.
    const DraftRecord earliest = put(open(std::nullopt, true, kNow).closing(WallClock::time_point::min()));
    const DraftRecord latest = put(open(std::nullopt, true, kNow).closing(WallClock::time_point::max()));
    EXPECT_TRUE(m_store->pruneAndStart(StartupBehavior::restoreSession, kNow).isEmpty());
    EXPECT_FALSE(has(atLimit.id));
    EXPECT_TRUE(has(justInside.id));
    EXPECT_TRUE(has(future.id));
    EXPECT_FALSE(has(earliest.id));
    EXPECT_TRUE(has(latest.id));
    EXPECT_EQ(m_fileTests, 0);

    m_store->setKeepsOrphanDrafts(false);
    put(open(std::nullopt, true, kNow).closing(kNow - 1s));
    m_store->pruneAndStart(StartupBehavior::restoreSession, kNow);
    EXPECT_TRUE(m_storage->memory.records.isEmpty());
}

TEST_F(DraftStoreTest, AFileThatWentMissing)
{
    const DraftRecord tab = put(open(QStringLiteral("/docs/a.txt"), false, kNow - kDay));
    // First launch without the file: marked, not reopened, listed.
    EXPECT_TRUE(m_store->pruneAndStart(StartupBehavior::restoreSession, kNow).isEmpty());
    EXPECT_EQ(stored(tab.id).missingSince, kNow);
    EXPECT_EQ(stored(tab.id).updatedAt, kNow - kDay);
    EXPECT_EQ(m_store->unavailableDrafts(kNow + 1s), QList<DraftRecord>{stored(tab.id)});
    const QList<RetainedDraft> retained = m_store->retainedDrafts();
    ASSERT_EQ(retained.size(), 1);
    EXPECT_EQ(retained.first().id, tab.id);
    EXPECT_EQ(retained.first().since, kNow);
    EXPECT_EQ(retained.first().name, QStringLiteral("a.txt"));

    // The file is back before the retention ran out: the mark goes and the tab reopens.
    m_existing.insert(QStringLiteral("/docs/a.txt"));
    const QList<DraftRecord> back = m_store->pruneAndStart(StartupBehavior::restoreSession, kNow + 3 * kDay);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back.first().missingSince, std::nullopt);
    EXPECT_EQ(stored(tab.id).missingSince, std::nullopt);

    // Gone again, and past the retention: deleted.
    m_existing.clear();
    m_store->pruneAndStart(StartupBehavior::restoreSession, kNow + 4 * kDay);
    EXPECT_TRUE(has(tab.id));
    m_store->pruneAndStart(StartupBehavior::restoreSession, kNow + 11 * kDay);
    EXPECT_FALSE(has(tab.id));
}

// A restored session says which of its tabs stay behind for a missing file, each file tested once; a fresh start
// reopens nothing and so leaves nothing behind.
TEST_F(DraftStoreTest, ALaunchNamesTheTabsItLeavesBehindForAMissingFile)
{
    const DraftRecord here = put(open(QStringLiteral("/docs/here.txt"), false, kNow - kDay, 0));
    const DraftRecord gone = put(open(QStringLiteral("/docs/gone\n.txt"), true, kNow - kDay, 1));
    m_existing.insert(QStringLiteral("/docs/here.txt"));
    const DraftStore::Launch launch = m_store->pruneAndLaunch(StartupBehavior::restoreSession, kNow);
    EXPECT_EQ(launch.reopened, QList<DraftRecord>{here});
    ASSERT_EQ(launch.unavailable.size(), 1);
    EXPECT_EQ(launch.unavailable.first().id, gone.id);
    EXPECT_EQ(launch.unavailable.first().missingSince, kNow);
    EXPECT_EQ(m_fileTests, 2);
    EXPECT_TRUE(has(gone.id));

    const DraftStore::Launch fresh = m_store->pruneAndLaunch(StartupBehavior::startFresh, kNow + 1s);
    EXPECT_TRUE(fresh.reopened.isEmpty());
    EXPECT_TRUE(fresh.unavailable.isEmpty());
}

TEST_F(DraftStoreTest, EachFileIsTestedOncePerCall)
{
    // Two unsaved drafts of one file: both reopen (a clean one would give way to the other).
    put(open(QStringLiteral("/same"), true, kNow, 0));
    put(open(QStringLiteral("/same"), true, kNow, 1));
    m_existing.insert(QStringLiteral("/same"));
    EXPECT_EQ(m_store->pruneAndStart(StartupBehavior::restoreSession, kNow).size(), 2);
    EXPECT_EQ(m_fileTests, 1);
}

TEST_F(DraftStoreTest, RestoreOrder)
{
    const DraftRecord later = put(open(std::nullopt, true, kNow + 1s, 1));
    const DraftRecord earlier = put(open(std::nullopt, true, kNow, 1));
    const DraftRecord first = put(open(std::nullopt, true, kNow + 5s, 0));
    DraftRecord sameA = open(std::nullopt, true, kNow, 2);
    DraftRecord sameB = sameA;
    sameA.id = QUuid::fromString(QStringLiteral("AAAAAAAA-0000-4000-8000-000000000000"));
    sameB.id = QUuid::fromString(QStringLiteral("BBBBBBBB-0000-4000-8000-000000000000"));
    put(sameB);
    put(sameA);
    const QList<DraftRecord> expected{first, earlier, later, sameA, sameB};
    EXPECT_EQ(m_store->pruneAndStart(StartupBehavior::restoreSession, kNow), expected);
    EXPECT_EQ(m_store->restore(kNow), expected);
    EXPECT_EQ(m_store->allStoredRecords(), expected);
}

// Two sessions' open drafts of one file (a launch that opened files leaves the session before it in the store): one
// tab per file comes back. A clean draft gives way to an unsaved one of its file, else to the clean one written last,
// and is deleted; unsaved drafts all stay, each holding text; a closed draft of the file is not a tab.
TEST_F(DraftStoreTest, ALaunchReopensOneTabPerFile)
{
    m_existing = {QStringLiteral("/a.txt"), QStringLiteral("/b.txt"), QStringLiteral("/c.txt")};
    const DraftRecord oldCleanA = put(open(QStringLiteral("/a.txt"), false, kNow - 1h, 0));
    const DraftRecord dirtyA = put(open(QStringLiteral("/a.txt"), true, kNow - 10min, 0));
    const DraftRecord newCleanA = put(open(QStringLiteral("/a.txt"), false, kNow - 5min, 1));
    const DraftRecord oldCleanB = put(open(QStringLiteral("/b.txt"), false, kNow - 1h, 0));
    const DraftRecord newCleanB = put(open(QStringLiteral("/b.txt"), false, kNow - 5min, 2));
    const DraftRecord dirtyC1 = put(open(QStringLiteral("/c.txt"), true, kNow - 1h, 3));
    const DraftRecord dirtyC2 = put(open(QStringLiteral("/c.txt"), true, kNow - 5min, 4));
    DraftRecord closedB = open(QStringLiteral("/b.txt"), true, kNow - 2min, 5);
    closedB.closedAt = kNow - 2min;
    put(closedB);

    const QList<DraftRecord> expected{dirtyA, newCleanB, dirtyC1, dirtyC2};
    EXPECT_EQ(m_store->pruneAndStart(StartupBehavior::restoreSession, kNow), expected);
    for (const DraftRecord& gone : {oldCleanA, newCleanA, oldCleanB})
        EXPECT_FALSE(has(gone.id));
    EXPECT_TRUE(has(closedB.id));
    EXPECT_EQ(m_store->errorCount(), 0);
    // The next launch finds nothing more to drop.
    EXPECT_EQ(m_store->pruneAndStart(StartupBehavior::restoreSession, kNow + 1s), expected);
}

// Nothing of the last session reopens: clean drafts go, unsaved text is retired so that it is listed and
// expires like any kept draft instead of lying unreachable.
TEST_F(DraftStoreTest, StartingFresh)
{
    m_existing.insert(QStringLiteral("/f"));
    const DraftRecord cleanFile = put(open(QStringLiteral("/f"), false, kNow));
    const DraftRecord cleanUntitled = put(open(std::nullopt, false, kNow));
    const DraftRecord dirtyFile = put(open(QStringLiteral("/f"), true, kNow - kDay, 1));
    const DraftRecord dirtyUntitled = put(open(std::nullopt, true, kNow - kDay, 2));
    const DraftRecord oldUntitled = put(open(std::nullopt, true, kNow - 7 * kDay));
    const DraftRecord closed = put(open(std::nullopt, true, kNow).closing(kNow - kDay));

    EXPECT_TRUE(m_store->pruneAndStart(StartupBehavior::startFresh, kNow).isEmpty());
    EXPECT_FALSE(has(cleanFile.id));
    EXPECT_FALSE(has(cleanUntitled.id));
    EXPECT_FALSE(has(oldUntitled.id));
    EXPECT_EQ(stored(dirtyFile.id), dirtyFile.closing(kNow));
    EXPECT_EQ(stored(dirtyUntitled.id), dirtyUntitled.closing(kNow));
    EXPECT_EQ(stored(closed.id), closed);

    QList<QUuid> listed;
    for (const RetainedDraft& d : m_store->retainedDrafts())
        listed.append(d.id);
    EXPECT_EQ(listed, (QList<QUuid>{dirtyFile.id, dirtyUntitled.id, closed.id}));
    EXPECT_EQ(m_errors.size(), 0);

    // Past the retention they expire like any kept draft.
    m_store->pruneAndStart(StartupBehavior::startFresh, kNow + 7 * kDay);
    EXPECT_TRUE(m_storage->memory.records.isEmpty());
}

TEST_F(DraftStoreTest, StartSessionDoesNotPrune)
{
    const DraftRecord missing = put(open(QStringLiteral("/gone"), true, kNow));
    EXPECT_TRUE(m_store->startSession(StartupBehavior::restoreSession, kNow).isEmpty());
    EXPECT_EQ(stored(missing.id), missing);                                    // not marked
    EXPECT_EQ(m_store->unavailableDrafts(kNow), QList<DraftRecord>{missing});  // dirty but its file is missing
    m_store->pruneOrphans(kNow, StartupBehavior::restoreSession);
    EXPECT_EQ(stored(missing.id).missingSince, kNow);
}

TEST_F(DraftStoreTest, RetainedDraftsNewestFirst)
{
    const DraftRecord yesterday = put(open(std::nullopt, true, kNow).closing(kNow - kDay));
    DraftRecord today = open(std::nullopt, true, kNow).closing(kNow);
    today.missingSince = kNow - 3 * kDay;  // closedAt wins
    put(today);
    const DraftRecord tieLate = put(open(std::nullopt, true, kNow, 3).closing(kNow - 2 * kDay));
    const DraftRecord tieEarly = put(open(std::nullopt, true, kNow, 1).closing(kNow - 2 * kDay));
    put(open(std::nullopt, true, kNow));  // open, not missing: not listed
    const QList<RetainedDraft> drafts = m_store->retainedDrafts();
    ASSERT_EQ(drafts.size(), 4);
    EXPECT_EQ(drafts[0].id, today.id);
    EXPECT_EQ(drafts[0].since, kNow);
    EXPECT_EQ(drafts[1].id, yesterday.id);
    EXPECT_EQ(drafts[2].id, tieEarly.id);
    EXPECT_EQ(drafts[3].id, tieLate.id);
    EXPECT_EQ(drafts[0].name, QStringLiteral("text"));
}

TEST_F(DraftStoreTest, PruningStopsAtAFailure)
{
    const DraftRecord a = put(open(std::nullopt, true, kNow, 0));
    const DraftRecord b = put(open(QStringLiteral("/gone"), true, kNow, 1));
    const DraftRecord c = put(open(QStringLiteral("/gone2"), true, kNow, 2));
    m_storage->failWrites = true;
    const QList<DraftRecord> reopened = m_store->pruneAndStart(StartupBehavior::restoreSession, kNow);
    EXPECT_EQ(m_store->errorCount(), 1);
    EXPECT_EQ(m_storage->writes, 1);  // stopped at the first marking
    // b and c come through unchanged and unexamined; their files are missing, so only a reopens.
    EXPECT_EQ(reopened, QList<DraftRecord>{a});
    EXPECT_EQ(m_store->unavailableDrafts(kNow).size(), 2);
    EXPECT_EQ(stored(b.id), b);
    EXPECT_EQ(stored(c.id), c);

    m_storage->failWrites = false;
    m_storage->failRemoves = true;
    put(open(std::nullopt, false, kNow, 5));
    put(open(std::nullopt, false, kNow, 6));
    m_store->pruneAndStart(StartupBehavior::startFresh, kNow);
    EXPECT_EQ(m_store->errorCount(), 2);  // the fresh-start cleanup stops at its first failure
}

// A failure still on its way to the main thread when the store goes is recorded by nobody.
TEST(DraftStoreLifetimeTest, AReleasedStoreRecordsNothing)
{
    QTemporaryDir root;
    QFile blocker(root.filePath(QStringLiteral("data")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto storage = std::make_shared<FileDraftStorage>(root.filePath(QStringLiteral("data/Notes")));
    int recorded = 0;
    {
        DraftStore store(storage, 30, true);
        QObject::connect(&store, &DraftStore::errorRecorded, &store, [&] { ++recorded; });
        store.save(document(QStringLiteral("x"), std::nullopt, true), 0, kNow);
    }
    storage->drain();
    QCoreApplication::processEvents();
    EXPECT_EQ(recorded, 0);

    DraftStore live(storage, 30, true);
    QObject::connect(&live, &DraftStore::errorRecorded, &live, [&] { ++recorded; });
    live.save(document(QStringLiteral("y"), std::nullopt, true), 0, kNow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorded == 1; }, 5000));
    live.drain();
    QCoreApplication::processEvents();
    EXPECT_EQ(recorded, 1);
    EXPECT_EQ(live.errorCount(), 1);
}
