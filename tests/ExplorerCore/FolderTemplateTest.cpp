// Folder templates: presentations, records, the store over injected and real attributes, inheritance up to a
// mount point, the fallback list, and the walk over subfolders.
#include <array>
#include <cerrno>
#include <map>
#include <mutex>

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/FakeFileSystem.h"
#include "ExplorerCore/FolderIconCatalog.h"
#include "ExplorerCore/FolderTemplateAttributes.h"
#include "ExplorerCore/FolderTemplateStore.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/InProcessPreferences.h"

using namespace qv::explorer;

namespace {

const QString kFallback = QStringLiteral("explorer.folderTemplates.fallback");

/// Attributes in memory; a folder may be set to fail writes and removals with an errno.
class MemoryAttributes final : public FolderTemplateAttributes {
public:
    qv::Expected<std::optional<QByteArray>, int> read(const QString& folder) const override
    {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_values.find(folder); it != m_values.end())
            return std::optional<QByteArray>(it->second);
        return std::optional<QByteArray>();
    }
    qv::Expected<void, int> write(const QString& folder, const QByteArray& bytes) const override
    {
        std::lock_guard lock(m_mutex);
        if (const int e = failure(folder))
            return qv::Unexpected(e);
        m_values[folder] = bytes;
        return {};
    }
    qv::Expected<void, int> remove(const QString& folder) const override
    {
        std::lock_guard lock(m_mutex);
        if (const int e = failure(folder))
            return qv::Unexpected(e);
        m_values.erase(folder);
        return {};
    }

    void fail(const QString& folder, int errnoValue)
    {
        std::lock_guard lock(m_mutex);
        m_failures[folder] = errnoValue;
    }
    void put(const QString& folder, const QByteArray& bytes)
    {
        std::lock_guard lock(m_mutex);
        m_values[folder] = bytes;
    }
    std::optional<QByteArray> stored(const QString& folder) const
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_values.find(folder);
        return it == m_values.end() ? std::nullopt : std::optional<QByteArray>(it->second);
    }

private:
    int failure(const QString& folder) const
    {
        const auto it = m_failures.find(folder);
        return it == m_failures.end() ? 0 : it->second;
    }

    mutable std::mutex m_mutex;
    mutable std::map<QString, QByteArray> m_values;
    std::map<QString, int> m_failures;
};

template <class T>
T finished(const QFuture<T>& future)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 60000));
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

QByteArray fallbackBytes(qv::PreferencesProviding& preferences)
{
    return finished(preferences.data(kFallback)).value_or(QByteArray());
}

ListingSortOrder by(SortField field, bool ascending)
{
    return ListingSortOrder{field, ascending};
}

FolderTemplateStore::MountPoints mounts(QStringList points)
{
    return [points] { return std::optional<QStringList>(points); };
}

TEST(FolderTemplateTest, TemplatesTheirCommandsTitlesAndPresentations)
{
    using S = SortField;
    const QList<SortField> usual{S::name, S::modified, S::kind, S::size};
    struct Case {
        FolderTemplate value;
        CommandID command;
        const char* titleKey;
        ViewMode viewMode;
        QList<SortField> columns;
    };
    const std::array cases{
        Case{FolderTemplate::generalItems, CommandID::optimizeFolderForGeneralItems,
             "explorer.folderTemplate.generalItems", ViewMode::details, usual},
        Case{FolderTemplate::documents, CommandID::optimizeFolderForDocuments, "explorer.folderTemplate.documents",
             ViewMode::details, usual},
        Case{FolderTemplate::pictures, CommandID::optimizeFolderForPictures, "explorer.folderTemplate.pictures",
             ViewMode::largeIcons, usual},
        Case{FolderTemplate::music, CommandID::optimizeFolderForMusic, "explorer.folderTemplate.music",
             ViewMode::details, QList<SortField>{S::name, S::kind, S::size, S::modified}},
        Case{FolderTemplate::videos, CommandID::optimizeFolderForVideos, "explorer.folderTemplate.videos",
             ViewMode::largeIcons, usual},
    };
    ASSERT_EQ(qv::allCases<FolderTemplate>().size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.titleKey);
        EXPECT_EQ(qv::allCases<FolderTemplate>()[i], c.value) << "allCases order";
        EXPECT_EQ(folderTemplate(c.command), c.value);
        EXPECT_EQ(commandFor(c.value), c.command);
        EXPECT_EQ(titleKey(c.value), QString::fromLatin1(c.titleKey));
        EXPECT_EQ(presentation(c.value), (FolderPresentation{c.viewMode, c.columns, by(S::name, true)}));
        for (const char* language : {"en", "pt-BR"})
            EXPECT_NE(qv::L::string(titleKey(c.value), QString::fromLatin1(language)), titleKey(c.value));
    }
    for (const CommandID other : {CommandID::optimizeFolder, CommandID::open, CommandID::viewDetails})
        EXPECT_EQ(folderTemplate(other), std::nullopt);
}

TEST(FolderTemplateTest, TheIconCatalogue)
{
    const auto& choices = FolderIconCatalog::choices();
    ASSERT_EQ(choices.size(), 14);
    EXPECT_EQ(choices.first(), (FolderIconChoice{u"doc.text.fill"_qs, FolderIconChoice::Tint::blue}));
    EXPECT_EQ(choices[4].titleKey(), u"explorer.folderIcon.arrow-down-circle-fill"_qs);
    EXPECT_EQ(choices.last(), (FolderIconChoice{u"graduationcap.fill"_qs, FolderIconChoice::Tint::blue}));
    QSet<QString> ids;
    for (const FolderIconChoice& choice : choices) {
        ids.insert(choice.id());
        for (const char* language : {"en", "pt-BR"})
            EXPECT_NE(qv::L::string(choice.titleKey(), QString::fromLatin1(language)), choice.titleKey())
                << choice.symbol.toStdString();
    }
    EXPECT_EQ(ids.size(), 14) << "every choice has its own symbol";
}

TEST(FolderTemplateTest, RecordsReadLeniently)
{
    using R = std::optional<FolderTemplateRecord>;
    struct Case {
        const char* bytes;
        R record;
    };
    const std::array cases{
        Case{R"({"template":"music","sort":{"field":"size","ascending":false}})",
             FolderTemplateRecord{FolderTemplate::music, by(SortField::size, false)}},
        Case{R"({"template":"music","sort":{"field":"weight","ascending":false}})",
             FolderTemplateRecord{FolderTemplate::music, std::nullopt}},
        Case{R"({"template":"Music","sort":{"field":"kind","ascending":true}})",
             FolderTemplateRecord{std::nullopt, by(SortField::kind, true)}},
        Case{R"({"other":1})", FolderTemplateRecord{}},
        Case{R"([1])", std::nullopt},
        Case{R"({"template":)", std::nullopt},
        Case{"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(FolderTemplateRecord::fromBytes(QByteArray(c.bytes)), c.record);
    }
    const FolderTemplateRecord both{FolderTemplate::pictures, by(SortField::modified, false)};
    EXPECT_EQ(FolderTemplateRecord::fromBytes(both.toBytes()), both);
}

TEST(FolderTemplateTest, SetSortAndClearKeepOneRecordPerFolder)
{
    auto attributes = std::make_shared<MemoryAttributes>();
    FolderTemplateStore store(attributes, nullptr, mounts({u"/"_qs}));
    const QString dir = u"/data/a"_qs;

    ASSERT_TRUE(store.set(FolderTemplate::documents, dir).has_value());
    ASSERT_TRUE(store.setSort(by(SortField::size, false), dir + u'/').has_value()) << "the same folder";
    EXPECT_EQ(FolderTemplateRecord::fromBytes(*attributes->stored(dir)),
              (FolderTemplateRecord{FolderTemplate::documents, by(SortField::size, false)}));
    EXPECT_EQ(store.templateAt(dir), FolderTemplate::documents);
    EXPECT_EQ(store.sortAt(dir), by(SortField::size, false));

    ASSERT_TRUE(store.set(std::nullopt, dir).has_value());
    EXPECT_EQ(store.templateAt(dir), std::nullopt);
    EXPECT_EQ(store.sortAt(dir), by(SortField::size, false)) << "the sort stays";
    ASSERT_TRUE(store.setSort(std::nullopt, dir).has_value());
    EXPECT_EQ(attributes->stored(dir), std::nullopt) << "a record with neither is removed";

    ASSERT_TRUE(store.set(FolderTemplate::music, dir).has_value());
    ASSERT_TRUE(store.clear(dir).has_value());
    EXPECT_EQ(attributes->stored(dir), std::nullopt);
    EXPECT_EQ(store.resolve(dir), std::nullopt);

    // An undecodable attribute is no record.
    attributes->put(dir, "{broken");
    EXPECT_EQ(store.templateAt(dir), std::nullopt);
}

TEST(FolderTemplateTest, InheritanceWalksUpToTheNearestTemplate)
{
    auto attributes = std::make_shared<MemoryAttributes>();
    FolderTemplateStore store(attributes, nullptr, mounts({u"/"_qs, u"/media/ana/Disk"_qs}));
    ASSERT_TRUE(store.set(FolderTemplate::pictures, u"/home/ana"_qs).has_value());
    ASSERT_TRUE(store.setSort(by(SortField::modified, false), u"/home/ana/Photos"_qs).has_value());
    ASSERT_TRUE(store.set(FolderTemplate::music, u"/media/ana"_qs).has_value());
    ASSERT_TRUE(store.setSort(by(SortField::kind, true), u"/home"_qs).has_value());

    using Resolved = std::optional<ResolvedFolderTemplate>;
    const ListingSortOrder byName = by(SortField::name, true);
    struct Case {
        const char* folder;
        Resolved resolved;
    };
    const std::array cases{
        Case{"/home/ana", ResolvedFolderTemplate{FolderTemplate::pictures, u"/home/ana"_qs, byName}},
        Case{"/home/ana/Photos/2024", ResolvedFolderTemplate{FolderTemplate::pictures, u"/home/ana"_qs, byName}},
        Case{"/home/ana/Photos/", ResolvedFolderTemplate{FolderTemplate::pictures, u"/home/ana"_qs, byName}},
        Case{"/home", std::nullopt},
        Case{"/", std::nullopt},
        Case{"/media/ana/Disk/Songs", std::nullopt},
        Case{"/media/ana/Diskette", ResolvedFolderTemplate{FolderTemplate::music, u"/media/ana"_qs, byName}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(store.resolve(QString::fromLatin1(c.folder)), c.resolved);
    }
    ASSERT_TRUE(store.setSort(by(SortField::size, false), u"/home/ana"_qs).has_value());
    EXPECT_EQ(store.resolve(u"/home/ana/x"_qs),
              (Resolved{ResolvedFolderTemplate{FolderTemplate::pictures, u"/home/ana"_qs, by(SortField::size, false)}}))
        << "the origin's own sort";
    const auto lookup = finished(store.lookup(u"/home/ana/Photos"_qs));
    EXPECT_EQ(lookup.ownSort, by(SortField::modified, false));
    EXPECT_EQ(lookup.resolved, store.resolve(u"/home/ana/Photos"_qs));
}

TEST(FolderTemplateTest, TheFallbackListStandsInWhereAFolderCannotHoldTheRecord)
{
    auto attributes = std::make_shared<MemoryAttributes>();
    auto preferences = std::make_shared<qv::InProcessPreferences>();
    FolderTemplateStore store(attributes, preferences, mounts({u"/"_qs}));
    finished(store.loaded());
    // EOPNOTSUPP is ENOTSUP on Linux.
    for (const int e : {ENOTSUP, EACCES, EPERM, EROFS}) {
        SCOPED_TRACE(e);
        const QString dir = u"/folder"_qs + QString::number(e);
        attributes->fail(dir, e);
        ASSERT_TRUE(store.set(FolderTemplate::videos, dir).has_value());
        ASSERT_TRUE(store.setSort(by(SortField::created, true), dir).has_value());
        EXPECT_EQ(attributes->stored(dir), std::nullopt);
        EXPECT_EQ(store.templateAt(dir), FolderTemplate::videos);
        EXPECT_EQ(store.resolve(dir + u"/below"_qs)->origin, dir);
    }
    finished(store.settled());
    const QJsonDocument list = QJsonDocument::fromJson(fallbackBytes(*preferences));
    ASSERT_EQ(list.array().size(), 4);
    EXPECT_EQ(list.array().first().toObject().value(u"path").toString(), u"/folder1"_qs) << "EPERM, sorted";
    EXPECT_EQ(list.array().first().toObject().value(u"template").toString(), u"videos"_qs);

    // A second store (another window, another process) loads the list.
    FolderTemplateStore second(attributes, preferences, mounts({u"/"_qs}));
    finished(second.loaded());
    EXPECT_EQ(second.templateAt(u"/folder95"_qs), FolderTemplate::videos);
    EXPECT_EQ(second.sortAt(u"/folder95"_qs), by(SortField::created, true));

    // Emptied and cleared records leave the list; the other store follows the announcement.
    ASSERT_TRUE(store.set(std::nullopt, u"/folder95"_qs).has_value());
    ASSERT_TRUE(store.setSort(std::nullopt, u"/folder95"_qs).has_value());
    ASSERT_TRUE(store.clear(u"/folder13"_qs).has_value());
    finished(store.settled());
    EXPECT_EQ(QJsonDocument::fromJson(fallbackBytes(*preferences)).array().size(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !second.templateAt(u"/folder13"_qs); }, 60000));
    EXPECT_EQ(second.templateAt(u"/folder95"_qs), std::nullopt);

    // Any other failure is the caller's, and nothing is recorded.
    attributes->fail(u"/broken"_qs, EIO);
    const auto failed = store.set(FolderTemplate::music, u"/broken"_qs);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().code, EIO);
    EXPECT_EQ(store.templateAt(u"/broken"_qs), std::nullopt);
    EXPECT_FALSE(store.clear(u"/broken"_qs).has_value());
}

TEST(FolderTemplateTest, TheAttributeWinsAndChangesBeforeTheLoadAreKept)
{
    auto attributes = std::make_shared<MemoryAttributes>();
    auto preferences = std::make_shared<qv::InProcessPreferences>();
    ASSERT_TRUE(finished(preferences->setData(
        R"([{"path":"/a","template":"music"},{"path":"/b","template":"pictures"},{"path":"relative","template":"music"},7])",
        kFallback)));
    attributes->put(u"/a"_qs, R"({"template":"documents"})");
    attributes->fail(u"/c"_qs, ENOTSUP);
    FolderTemplateStore store(attributes, preferences, mounts({u"/"_qs}));
    ASSERT_TRUE(store.set(FolderTemplate::videos, u"/c"_qs).has_value()) << "before the list has arrived";
    finished(store.loaded());
    EXPECT_EQ(store.templateAt(u"/a"_qs), FolderTemplate::documents);
    EXPECT_EQ(store.templateAt(u"/b"_qs), FolderTemplate::pictures);
    EXPECT_EQ(store.templateAt(u"/c"_qs), FolderTemplate::videos);
    finished(store.settled());
    EXPECT_EQ(QJsonDocument::fromJson(fallbackBytes(*preferences)).array().size(), 3)
        << "the unreadable entries are dropped, the early change written";
}

/// Mounting needs root and a mount namespace of our own, so nothing outside this process sees the tmpfs.
class MountedTemplateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root (CI runs as root)";
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
        ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
        ASSERT_TRUE(QDir().mkpath(path("outer/mnt")));
        ASSERT_EQ(
            ::mount("tmpfs", qv::FileNameCodec::encode(path("outer/mnt")).constData(), "tmpfs", 0, "size=8m,mode=0755"),
            0);
        m_mounted = true;
        ASSERT_TRUE(QDir().mkpath(path("outer/mnt/sub")));
    }
    void TearDown() override
    {
        if (m_mounted)
            ::umount2(qv::FileNameCodec::encode(path("outer/mnt")).constData(), MNT_DETACH);
    }
    QString path(const QString& relative) const { return m_dir.path() + u'/' + relative; }

    QTemporaryDir m_dir;
    bool m_mounted = false;
};

TEST_F(MountedTemplateTest, InheritanceStopsAtTheMountPoint)
{
    auto attributes = std::make_shared<MemoryAttributes>();
    FolderTemplateStore store(attributes, nullptr);
    ASSERT_TRUE(store.set(FolderTemplate::music, path(u"outer"_qs)).has_value());
    ASSERT_TRUE(QDir().mkpath(path(u"outer/plain/sub"_qs)));
    EXPECT_EQ(store.resolve(path(u"outer/plain/sub"_qs))->origin, path(u"outer"_qs));
    EXPECT_EQ(store.resolve(path(u"outer/mnt/sub"_qs)), std::nullopt) << "a volume's folders";
    EXPECT_EQ(store.resolve(path(u"outer/mnt"_qs)), std::nullopt) << "nor its root";
    ASSERT_TRUE(store.set(FolderTemplate::pictures, path(u"outer/mnt"_qs)).has_value());
    EXPECT_EQ(store.resolve(path(u"outer/mnt/sub"_qs))->origin, path(u"outer/mnt"_qs));
}

TEST_F(MountedTemplateTest, AReadOnlyVolumeFallsBack)
{
    auto attributes = std::make_shared<XattrFolderTemplateAttributes>();
    FolderTemplateStore store(attributes, nullptr);
    ASSERT_TRUE(store.set(FolderTemplate::documents, path(u"outer/mnt/sub"_qs)).has_value());
    EXPECT_TRUE(*attributes->read(path(u"outer/mnt/sub"_qs))) << "a writable tmpfs holds the attribute";
    ASSERT_EQ(::mount(nullptr, qv::FileNameCodec::encode(path("outer/mnt")).constData(), nullptr,
                      MS_REMOUNT | MS_RDONLY, nullptr),
              0);
    ASSERT_TRUE(store.set(FolderTemplate::pictures, path(u"outer/mnt"_qs)).has_value());
    EXPECT_FALSE(*attributes->read(path(u"outer/mnt"_qs)));
    EXPECT_EQ(store.templateAt(path(u"outer/mnt"_qs)), FolderTemplate::pictures) << "from the fallback list";
    const auto removed = attributes->remove(path(u"outer/mnt/sub"_qs));
    ASSERT_FALSE(removed.has_value());
    EXPECT_EQ(removed.error(), EROFS);
    EXPECT_TRUE(store.clear(path(u"outer/mnt/sub"_qs)).has_value()) << "the list covers a read-only volume";
}

TEST(FolderTemplateTest, AnUnprivilegedUserFallsBackOnPermission)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString locked = dir.path() + u"/locked"_qs;
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_EQ(::chmod(qv::FileNameCodec::encode(dir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(qv::FileNameCodec::encode(locked).constData(), 0555), 0);
    auto attributes = std::make_shared<XattrFolderTemplateAttributes>();
    FolderTemplateStore store(attributes, nullptr, mounts({u"/"_qs}));
    // The child changes user for good, so it runs apart; the store is synchronous and needs no thread there.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        if (::geteuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0
                || ::setresuid(65534, 65534, 65534) != 0))
            ::_exit(10);
        const auto direct = attributes->write(locked, "{}");
        if (direct || !FolderTemplateAttributes::fallsBack(direct.error()))
            ::_exit(11);
        if (!store.set(FolderTemplate::music, locked))
            ::_exit(12);
        if (store.templateAt(locked) != FolderTemplate::music || *attributes->read(locked))
            ::_exit(13);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(*attributes->read(locked));
}

TEST(FolderTemplateTest, ApplyingWalksSubfoldersBreadthFirst)
{
    auto attributes = std::make_shared<MemoryAttributes>();
    auto preferences = std::make_shared<qv::InProcessPreferences>();
    FolderTemplateStore store(attributes, preferences, mounts({u"/"_qs}));
    finished(store.loaded());
    ASSERT_TRUE(store.setSort(by(SortField::size, true), u"/top"_qs).has_value());
    auto fs = std::make_shared<FakeFileSystem>();
    fs->add(u"/top/a/a1/a11"_qs, true);
    fs->add(u"/top/b"_qs, true);
    fs->add(u"/top/file.txt"_qs, false, 3);
    fs->add(u"/top/App.app"_qs, true, 0, false, true);
    fs->add(u"/top/App.app/Contents"_qs, true);
    fs->add(u"/top/locked/inner"_qs, true);
    fs->failEnumerate(u"/top/locked"_qs, FileSystemError::permissionDenied);
    attributes->fail(u"/top/b"_qs, ENOTSUP);
    attributes->fail(u"/top/a/a1"_qs, EIO);

    std::mutex mutex;
    QList<int> progress;
    auto job = store.apply(FolderTemplate::music, u"/top"_qs, fs, [&](int handled) {
        std::lock_guard lock(mutex);
        progress.append(handled);
    });
    const SubfolderApplyReport report = finished(job.future());
    EXPECT_EQ(report, (SubfolderApplyReport{3, 1, 1, false})) << "a, locked and a11 written; b fell back; a1 failed";
    EXPECT_EQ(progress, (QList<int>{3, 4, 4, 5, 5})) << "after top, a, b, a1 and a11; locked is not listed";
    const FolderTemplateRecord expected{FolderTemplate::music, by(SortField::size, true)};
    for (const char* written : {"/top/a", "/top/locked", "/top/a/a1/a11"})
        EXPECT_EQ(FolderTemplateRecord::fromBytes(attributes->stored(QString::fromLatin1(written)).value_or("")),
                  expected)
            << written;
    EXPECT_EQ(attributes->stored(u"/top/App.app"_qs), std::nullopt) << "packages are not written";
    EXPECT_EQ(attributes->stored(u"/top/App.app/Contents"_qs), std::nullopt) << "nor entered";
    EXPECT_EQ(attributes->stored(u"/top/locked/inner"_qs), std::nullopt) << "an unlisted folder is skipped";
    EXPECT_EQ(store.templateAt(u"/top"_qs), std::nullopt) << "not the folder itself";
    EXPECT_EQ(store.templateAt(u"/top/b"_qs), FolderTemplate::music) << "the fallback list";
    finished(store.settled());
    EXPECT_TRUE(fallbackBytes(*preferences).contains("/top/b"));

    // Stopping ends the walk as cancelled.
    fs->setDelay(std::chrono::hours(1));
    auto stopped = store.apply(FolderTemplate::videos, u"/top"_qs, fs);
    stopped.requestStop();
    EXPECT_EQ(finished(stopped.future()), (SubfolderApplyReport{0, 0, 0, true}));
}

TEST(FolderTemplateTest, ApplyingDoesNotFollowSymbolicLinks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    ASSERT_TRUE(QDir().mkpath(root + u"/top/real/deeper"_qs));
    ASSERT_TRUE(QDir().mkpath(root + u"/elsewhere/inside"_qs));
    ASSERT_EQ(::symlink(qv::FileNameCodec::encode(QString(root + u"/elsewhere"_qs)).constData(),
                        qv::FileNameCodec::encode(QString(root + u"/top/link"_qs)).constData()),
              0);
    auto attributes = std::make_shared<MemoryAttributes>();
    FolderTemplateStore store(attributes, nullptr, mounts({u"/"_qs}));
    auto job = store.apply(FolderTemplate::documents, root + u"/top"_qs, std::make_shared<DiskFileSystem>());
    EXPECT_EQ(finished(job.future()), (SubfolderApplyReport{2, 0, 0, false}));
    EXPECT_TRUE(attributes->stored(root + u"/top/real/deeper"_qs));
    EXPECT_FALSE(attributes->stored(root + u"/top/link"_qs));
    EXPECT_FALSE(attributes->stored(root + u"/elsewhere/inside"_qs));
}

}  // namespace
