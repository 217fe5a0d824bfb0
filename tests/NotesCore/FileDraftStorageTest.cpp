#include <future>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "NotesCore/FileDraftStorage.h"
#include "Platform/FileNameCodec.h"

using namespace qv;
using namespace qv::notes;

namespace {

const WallClock::time_point kStorageT0 = *fromReferenceSeconds(790000000.5);

DraftRecord draft(const QString& text, qint64 tabOrder = 0)
{
    return DraftRecord(QUuid::createUuid(), text, std::nullopt, TextEncoding::utf8, LineEnding::lf, false, kStorageT0,
                       tabOrder, std::nullopt, true, std::nullopt, std::nullopt);
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(qv::FileNameCodec::encode(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

class FileDraftStorageTest : public ::testing::Test {
protected:
    QString folder() const { return m_root.filePath(QStringLiteral("data/Quorvelle/Notes")); }
    void put(const QString& name, const QByteArray& bytes) const
    {
        QDir().mkpath(folder());
        QFile f(folder() + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QStringList files() const
    {
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    QTemporaryDir m_root;
    QList<SuiteError> m_delivered;
};

}  // namespace

TEST_F(FileDraftStorageTest, DefaultFolder)
{
    EXPECT_TRUE(FileDraftStorage::defaultDirectory().endsWith(QStringLiteral("/Quorvelle/Notes")));
}

TEST_F(FileDraftStorageTest, WritesPrivateFilesInOrder)
{
    FileDraftStorage storage(folder());
    EXPECT_FALSE(QDir(folder()).exists());  // nothing touched until the first write
    DraftRecord first = draft(QStringLiteral("first"));
    DraftRecord second = first;
    second.text = QStringLiteral("second");
    const DraftRecord other = draft(QStringLiteral("other"), 1);
    ASSERT_TRUE(storage.write(first));
    ASSERT_TRUE(storage.write(second));
    ASSERT_TRUE(storage.write(other));
    storage.drain();

    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_EQ(modeOf(m_root.filePath(QStringLiteral("data/Quorvelle"))), 0700u);
    const QString name = DraftRecord::fileName(first.id);
    QStringList expected{name, DraftRecord::fileName(other.id)};
    expected.sort();
    EXPECT_EQ(files(), expected);  // no temporary file left behind
    EXPECT_EQ(modeOf(folder() + u'/' + name), 0600u);

    auto all = storage.all();
    ASSERT_TRUE(all);
    std::sort(all->begin(), all->end(),
              [](const DraftRecord& a, const DraftRecord& b) { return a.tabOrder < b.tabOrder; });
    EXPECT_EQ(*all, (QList<DraftRecord>{second, other}));

    ASSERT_TRUE(storage.remove(first.id));
    ASSERT_TRUE(storage.remove(QUuid::createUuid()));  // nothing there: no failure
    EXPECT_EQ(storage.all()->size(), 1);
    EXPECT_EQ(storage.lastWriteError(), std::nullopt);
}

TEST_F(FileDraftStorageTest, ReadingAMissingFolderCreatesNothing)
{
    FileDraftStorage storage(folder());
    const auto all = storage.all();
    ASSERT_TRUE(all);
    EXPECT_TRUE(all->isEmpty());
    EXPECT_FALSE(QDir(folder()).exists());
}

TEST_F(FileDraftStorageTest, SkipsWhatItCannotReadAndLeavesIt)
{
    const DraftRecord good = draft(QStringLiteral("good"));
    put(DraftRecord::fileName(good.id), json::toBytes(good.toJson()));

    QJsonObject badEncoding = draft(QStringLiteral("x")).toJson();
    badEncoding.insert(QStringLiteral("encoding"), QStringLiteral("ebcdic"));
    put(badEncoding.value(u"id").toString() + QStringLiteral(".json"), json::toBytes(badEncoding));
    QJsonObject badId = draft(QStringLiteral("x")).toJson();
    badId.insert(QStringLiteral("id"), QStringLiteral("not-a-uuid"));
    put(QStringLiteral("not-a-uuid.json"), json::toBytes(badId));
    const DraftRecord upper = draft(QStringLiteral("upper"));
    put(upper.id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".JSON"), json::toBytes(upper.toJson()));
    const DraftRecord hidden = draft(QStringLiteral("hidden"));
    put(u'.' + DraftRecord::fileName(hidden.id), json::toBytes(hidden.toJson()));
    const DraftRecord misnamed = draft(QStringLiteral("misnamed"));
    put(DraftRecord::fileName(QUuid::createUuid()), json::toBytes(misnamed.toJson()));
    const DraftRecord lowerName = draft(QStringLiteral("lower"));
    put(lowerName.id.toString(QUuid::WithoutBraces) + QStringLiteral(".json"), json::toBytes(lowerName.toJson()));
    put(QStringLiteral("garbage.json"), "{not json");
    put(QStringLiteral("notes.txt"), "plain");
    const QStringList before = files();

    FileDraftStorage storage(folder());
    const auto all = storage.all();
    ASSERT_TRUE(all);
    EXPECT_EQ(*all, QList<DraftRecord>{good});
    EXPECT_EQ(files(), before);
    EXPECT_EQ(storage.lastWriteError(), std::nullopt);
}

TEST_F(FileDraftStorageTest, RecreatesAFolderRemovedWhileRunning)
{
    FileDraftStorage storage(folder());
    storage.setOnWriteError([this](const SuiteError& e) { m_delivered.append(e); });
    ASSERT_TRUE(storage.write(draft(QStringLiteral("one"))));
    storage.drain();
    ASSERT_TRUE(QDir(m_root.filePath(QStringLiteral("data"))).removeRecursively());
    const DraftRecord two = draft(QStringLiteral("two"));
    ASSERT_TRUE(storage.write(two));
    storage.drain();
    EXPECT_EQ(storage.all(), QList<DraftRecord>{two});
    EXPECT_EQ(modeOf(folder()), 0700u);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_delivered.isEmpty());
    EXPECT_EQ(storage.lastWriteError(), std::nullopt);
}

TEST_F(FileDraftStorageTest, TightensAnExistingFolder)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_EQ(::chmod(qv::FileNameCodec::encode(folder()).constData(), 0755), 0);
    FileDraftStorage storage(folder());
    ASSERT_TRUE(storage.write(draft(QStringLiteral("x"))));
    storage.drain();
    EXPECT_EQ(modeOf(folder()), 0700u);
}

// A path through a regular file fails for every user, root included.
TEST_F(FileDraftStorageTest, AFailedWriteIsDeliveredOnceOnTheMainThread)
{
    QFile blocker(m_root.filePath(QStringLiteral("data")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FileDraftStorage storage(folder());
    Qt::HANDLE deliveredOn = nullptr;
    storage.setOnWriteError([&](const SuiteError& e) {
        m_delivered.append(e);
        deliveredOn = QThread::currentThreadId();
    });
    const DraftRecord r = draft(QStringLiteral("lost?"));
    ASSERT_TRUE(storage.write(r));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_delivered.isEmpty(); }, 5000));
    EXPECT_EQ(deliveredOn, QThread::currentThreadId());
    storage.drain();
    QCoreApplication::processEvents();
    ASSERT_EQ(m_delivered.size(), 1);
    EXPECT_EQ(m_delivered.first().code, ENOTDIR);
    EXPECT_EQ(m_delivered.first().domain, QStringLiteral("notes.drafts"));
    EXPECT_EQ(storage.lastWriteError(), m_delivered.first());
}

TEST_F(FileDraftStorageTest, OnlyTheLaterOfTwoWaitingFailuresIsDelivered)
{
    QFile blocker(m_root.filePath(QStringLiteral("data")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FileDraftStorage storage(folder());
    EXPECT_TRUE(storage.write(draft(QStringLiteral("1"))));  // queued: the failure comes later
    EXPECT_TRUE(storage.write(draft(QStringLiteral("2"))));
    storage.drain();  // no handler yet: the failure waits
    storage.setOnWriteError([this](const SuiteError& e) { m_delivered.append(e); });
    storage.drain();
    QCoreApplication::processEvents();
    ASSERT_EQ(m_delivered.size(), 1);
    EXPECT_EQ(storage.lastWriteError(), m_delivered.first());
}

TEST_F(FileDraftStorageTest, AStorageGoneBeforeDeliveryDeliversNothing)
{
    QFile blocker(m_root.filePath(QStringLiteral("data")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    int calls = 0;
    {
        FileDraftStorage storage(folder());
        storage.setOnWriteError([&](const SuiteError&) { ++calls; });
        EXPECT_TRUE(storage.write(draft(QStringLiteral("x"))));
    }  // waits for the queue; the delivery posted to the main thread dies with it
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}

// A bounded drain gives up on a queue that does not move; the storage then goes without waiting for it, and the
// held write still lands once the queue moves, after the storage is gone.
TEST_F(FileDraftStorageTest, ABoundedDrainGivesUpOnAHeldQueue)
{
    auto queue = std::make_shared<SerialExecutor>();
    const auto hold = [&queue] {
        auto release = std::make_shared<std::promise<void>>();
        queue->run([held = release->get_future().share()] { held.wait(); });
        return release;
    };
    const DraftRecord first = draft(QStringLiteral("first"));
    const DraftRecord second = draft(QStringLiteral("second"));
    auto release = hold();
    {
        FileDraftStorage storage(folder(), queue);
        ASSERT_TRUE(storage.write(first));
        EXPECT_FALSE(storage.drainWithin(std::chrono::milliseconds(0)));
        EXPECT_TRUE(files().isEmpty());
        release->set_value();
        EXPECT_TRUE(storage.drainWithin(std::chrono::hours(1)));
        EXPECT_EQ(files(), QStringList{DraftRecord::fileName(first.id)});

        release = hold();
        ASSERT_TRUE(storage.write(second));
        EXPECT_FALSE(storage.drainWithin(std::chrono::milliseconds(0)));
    }  // a storage that waited for the held queue here would never return
    release->set_value();
    queue->waitForIdle();
    EXPECT_EQ(files().size(), 2);
    EXPECT_TRUE(files().contains(DraftRecord::fileName(second.id)));
}
