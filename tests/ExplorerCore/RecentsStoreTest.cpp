// The recent files and folders: the list rules, the stored records, pruning, and a second process's record seen
// through the change announcement (a qvctl child on this test's private bus and folders).
#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "Common/PrivateBus.h"
#include "ExplorerCore/FakeFileSystem.h"
#include "ExplorerCore/RecentsStore.h"
#include "ExplorerTestSupport.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Bus/SessionKeychain.h"
#include "QuorvelleCore/Settings/InProcessPreferences.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SharedPreferences.h"
#include "QvTestPaths.h"

using namespace qv::explorer;

namespace {

const QString kFiles = QStringLiteral("explorer.recents.files");
const QString kFolders = QStringLiteral("explorer.recents.folders");

using qv::explorer::test::s;

using qv::explorer::test::list;

using qv::explorer::test::finishes;

std::optional<QByteArray> stored(qv::PreferencesProviding& preferences, const QString& key)
{
    auto read = preferences.data(key);
    if (!finishes(read))
        return std::nullopt;
    return read.result();
}

QByteArray json(const QStringList& paths)
{
    return QJsonDocument(QJsonArray::fromStringList(paths)).toJson(QJsonDocument::Compact);
}

class RecentsStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<qv::InProcessPreferences> m_preferences = std::make_shared<qv::InProcessPreferences>();
};

TEST_F(RecentsStoreTest, RecordsNewestFirstWithoutRepeatsAndStoresEachList)
{
    RecentsStore store(m_preferences, 3);
    ASSERT_TRUE(finishes(store.settled()));
    QSignalSpy changed(&store, &RecentsStore::recentsChanged);
    store.recordFolder(s("/home/u/a"));
    store.recordFolder(s("/home/u/b/"));
    store.recordFolder(s("/home/u/a/"));
    store.recordFolder(s("/home/u//c/./d/.."));
    store.recordFolder(s("/home/u/e"));
    store.recordFile(s("/home/u/f.txt"));
    store.recordFolder(s("relative"));
    EXPECT_EQ(store.folders(), list({"/home/u/e", "/home/u/c", "/home/u/a"}));
    EXPECT_EQ(store.files(), list({"/home/u/f.txt"}));
    EXPECT_EQ(changed.count(), 6);
    ASSERT_TRUE(finishes(store.settled()));
    EXPECT_EQ(stored(*m_preferences, kFolders), json(store.folders()));
    EXPECT_EQ(stored(*m_preferences, kFiles), json(store.files()));
}

TEST_F(RecentsStoreTest, PathsCompareExactly)
{
    RecentsStore store(m_preferences);
    const QString composed = QString::fromUtf8("/home/u/caf\u00e9");
    const QString decomposed = QString::fromUtf8("/home/u/cafe\u0301");
    store.recordFolder(composed);
    store.recordFolder(decomposed);
    EXPECT_EQ(store.folders(), (QStringList{decomposed, composed}));
}

TEST_F(RecentsStoreTest, ANegativeLimitIsZeroAndRecordsNothing)
{
    RecentsStore store(m_preferences, -4);
    EXPECT_EQ(store.limit(), 0);
    store.recordFolder(s("/a"));
    store.recordFile(s("/b"));
    EXPECT_TRUE(store.folders().isEmpty());
    EXPECT_TRUE(store.files().isEmpty());
    ASSERT_TRUE(finishes(store.settled()));
    EXPECT_EQ(stored(*m_preferences, kFolders), std::nullopt);
}

TEST_F(RecentsStoreTest, ALowerLimitTrimsAndStoresBothLists)
{
    RecentsStore store(m_preferences);
    EXPECT_EQ(store.limit(), 10);
    for (const char* path : {"/1", "/2", "/3", "/4"}) {
        store.recordFolder(s(path));
        store.recordFile(s(path) + s(".txt"));
    }
    store.setLimit(2);
    EXPECT_EQ(store.folders(), list({"/4", "/3"}));
    EXPECT_EQ(store.files(), list({"/4.txt", "/3.txt"}));
    ASSERT_TRUE(finishes(store.settled()));
    EXPECT_EQ(stored(*m_preferences, kFolders), json(list({"/4", "/3"})));
    store.setLimit(-1);
    EXPECT_TRUE(store.folders().isEmpty());
}

TEST_F(RecentsStoreTest, RestoresTheStoredListsTrimmedAndKeepsWhatWasRecordedMeanwhileFirst)
{
    ASSERT_TRUE(finishes(m_preferences->setData(json(list({"/x", "/y/", "/x", "/z"})), kFolders)));
    ASSERT_TRUE(finishes(m_preferences->setData("{\"not\":\"a list\"}", kFiles)));
    RecentsStore store(m_preferences, 3);
    store.recordFolder(s("/new"));
    ASSERT_TRUE(finishes(store.settled()));
    EXPECT_EQ(store.folders(), list({"/new", "/x", "/y"}));
    EXPECT_TRUE(store.files().isEmpty());
    EXPECT_EQ(stored(*m_preferences, kFolders), json(list({"/new", "/x", "/y"})));
}

TEST_F(RecentsStoreTest, AnotherWritersListIsAdopted)
{
    RecentsStore store(m_preferences);
    ASSERT_TRUE(finishes(store.settled()));
    QSignalSpy changed(&store, &RecentsStore::recentsChanged);
    ASSERT_TRUE(finishes(m_preferences->setData(json(list({"/elsewhere"})), kFiles)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return store.files() == list({"/elsewhere"}); }, 10'000));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(RecentsStoreTest, PruneDropsWhatNoLongerExists)
{
    auto fs = std::make_shared<FakeFileSystem>();
    fs->add(s("/home/u/kept"), true);
    fs->add(s("/home/u/kept.txt"), false);
    RecentsStore store(m_preferences);
    for (const char* path : {"/home/u/gone", "/home/u/kept"})
        store.recordFolder(s(path));
    for (const char* path : {"/home/u/kept.txt", "/home/u/gone.txt"})
        store.recordFile(s(path));
    ASSERT_TRUE(finishes(store.prune(fs)));
    EXPECT_EQ(store.folders(), list({"/home/u/kept"}));
    EXPECT_EQ(store.files(), list({"/home/u/kept.txt"}));
    ASSERT_TRUE(finishes(store.settled()));
    EXPECT_EQ(stored(*m_preferences, kFolders), json(list({"/home/u/kept"})));
}

class RecentsProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        QString problem;
        ASSERT_TRUE(qv::test::startPrivateSessionBus(&problem)) << qPrintable(problem);
        for (const char* folder : {"config", "data", "home", "runtime"})
            ASSERT_TRUE(QDir(m_root.path()).mkpath(s(folder)));
        ASSERT_TRUE(QFile::setPermissions(m_root.path() + s("/runtime"),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        qputenv("XDG_CONFIG_HOME", qv::FileNameCodec::encode(QString(m_root.path() + s("/config"))));
        qputenv("XDG_DATA_HOME", qv::FileNameCodec::encode(QString(m_root.path() + s("/data"))));
        qputenv("XDG_RUNTIME_DIR", qv::FileNameCodec::encode(QString(m_root.path() + s("/runtime"))));
        qputenv("HOME", qv::FileNameCodec::encode(QString(m_root.path() + s("/home"))));
        ASSERT_TRUE(qv::SessionKeychain::rotate());
    }

    QTemporaryDir m_root;
};

TEST_F(RecentsProcessTest, AFolderRecordedByAnotherProcessArrivesThroughTheAnnouncement)
{
    RecentsStore store(qv::RerurSettings::sharedPreferences());
    ASSERT_TRUE(finishes(store.settled()));
    store.recordFolder(s("/here"));
    ASSERT_TRUE(finishes(store.settled()));

    QProcess child;
    child.start(QVCTL_PATH, {s("explorer"), s("recents"), s("record-folder"), s("/there/")});
    // The event loop turns meanwhile, so that the announcement reaches this process's store.
    ASSERT_TRUE(QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 60'000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().constData();
    EXPECT_EQ(child.readAllStandardOutput().trimmed(), QByteArray(R"({"files":[],"folders":["/there","/here"]})"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return store.folders() == list({"/there", "/here"});
        },
        10'000))
        << qPrintable(store.folders().join(u','));
}

}  // namespace
