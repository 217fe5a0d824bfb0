// The tree's folder event stream on temporary folders: batches of changes, a vanished folder's parent rescanned.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "ExplorerCore/FolderEventStream.h"

using namespace qv::explorer;
using namespace std::chrono_literals;

namespace {

using Event = TreeFolderWatch::Event;
using Batch = QList<Event>;

class FolderEventStreamTest : public ::testing::Test {
protected:
    FolderEventStreamTest()
    {
        QObject::connect(&m_stream, &FolderEventStream::eventsArrived, [this](const Batch& b) { m_batches.append(b); });
    }

    QString make(const QString& name)
    {
        const QString path = QDir(m_root.path()).filePath(name);
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }

    bool waitForBatches(int count)
    {
        return QTest::qWaitFor([&] { return m_batches.size() >= count; }, 10'000);
    }

    QTemporaryDir m_root;
    FolderEventStream m_stream{50ms};
    QList<Batch> m_batches;
};

TEST_F(FolderEventStreamTest, AChangeInsideAWatchedFolderGivesOneBatchNamingIt)
{
    const QString a = make(QStringLiteral("a"));
    const QString b = make(QStringLiteral("b"));
    m_stream.watch({a + u'/', b});
    EXPECT_EQ(m_stream.paths(), (QStringList{a, b}));
    for (const char* name : {"one", "two", "three"}) {
        QFile file(a + u'/' + QLatin1StringView(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(waitForBatches(1));
    EXPECT_EQ(m_batches.first(), Batch{(Event{a, false})}) << "a burst is one batch, naming the folder once";
}

TEST_F(FolderEventStreamTest, ARemovedWatchedFolderGivesARescanOfItsParent)
{
    const QString gone = make(QStringLiteral("parent/gone"));
    m_stream.watch({gone});
    ASSERT_TRUE(QDir(gone).removeRecursively());
    ASSERT_TRUE(waitForBatches(1));
    EXPECT_TRUE(m_batches.first().contains(Event{m_root.path() + QStringLiteral("/parent"), true}));
}

TEST_F(FolderEventStreamTest, StopForgetsThePathsAndEndsTheBatches)
{
    const QString a = make(QStringLiteral("a"));
    m_stream.watch({a});
    m_stream.stop();
    EXPECT_TRUE(m_stream.paths().isEmpty());
    QFile file(a + QStringLiteral("/x"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    m_stream.watch({make(QStringLiteral("b"))});
    QFile other(m_root.path() + QStringLiteral("/b/y"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    ASSERT_TRUE(waitForBatches(1));
    EXPECT_EQ(m_batches.first(), Batch{(Event{m_root.path() + QStringLiteral("/b"), false})});
}

TEST(FolderEventStreamPathsTest, RealPathResolvesLinksAndKeepsAPathItCannotResolve)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir().mkpath(root.path() + QStringLiteral("/real")));
    ASSERT_TRUE(QFile::link(root.path() + QStringLiteral("/real"), root.path() + QStringLiteral("/link")));
    const QString real = FolderEventStream::realPath(root.path() + QStringLiteral("/real"));
    EXPECT_EQ(FolderEventStream::realPath(root.path() + QStringLiteral("/link")), real);
    EXPECT_EQ(FolderEventStream::realPath(QStringLiteral("/no/such/folder")), QStringLiteral("/no/such/folder"));
}

}  // namespace
