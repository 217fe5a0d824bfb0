#include <unistd.h>

#include <optional>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ExplorerCore/DriveCapacity.h"
#include "ExplorerCore/FileEntry.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/FileSystemService.h"
#include "ExplorerTestSupport.h"
#include "Platform/FileNameCodec.h"

using namespace qv::explorer;

namespace {

const std::optional<QString> none;

using qv::explorer::test::s;

TEST(FilePathTest, PathRules)
{
    struct Case {
        const char* path;
        const char* normalized;
        std::optional<const char*> parent;
        const char* standardized;
    };
    const std::vector<Case> cases{
        {"", "/", std::nullopt, "/"},
        {"/", "/", std::nullopt, "/"},
        {"//", "/", std::nullopt, "/"},
        {"/Users/ana/", "/Users/ana", "/Users", "/Users/ana"},
        {"/a/b//", "/a/b", "/a", "/a/b"},
        {"docs/", "docs", std::nullopt, "docs"},
        {"a/b", "a/b", "a", "a/b"},
        {"/Users", "/Users", "/", "/Users"},
        // normalize leaves inner doubled slashes and dot segments; standardizing folds and resolves them
        {"/a//b/./c/", "/a//b/./c", "/a//b/.", "/a/b/c"},
        {"/Users/ana/../bob/", "/Users/ana/../bob", "/Users/ana/..", "/Users/bob"},
        {"/../..", "/../..", "/..", "/"},
        {"a/../../b", "a/../../b", "a/../..", "../b"},
        {"/Caf\u00e9/x", "/Caf\u00e9/x", "/Caf\u00e9", "/Caf\u00e9/x"},
        // names that only begin with dots are names; a dot segment at either end is still resolved
        {"/.hidden/..x", "/.hidden/..x", "/.hidden", "/.hidden/..x"},
        {"/a/.", "/a/.", "/a", "/a"},
        {"/a/..", "/a/..", "/a", "/"},
        {"./a", "./a", ".", "a"},
        {"a//b", "a//b", "a/", "a/b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FilePath::normalize(s(c.path)), s(c.normalized)) << c.path;
        EXPECT_EQ(FilePath::parent(s(c.path)), c.parent ? std::optional(s(*c.parent)) : none) << c.path;
        EXPECT_EQ(FilePath::standardized(s(c.path)), s(c.standardized)) << c.path;
    }
}

TEST(FilePathTest, ChildWithinAndSame)
{
    EXPECT_EQ(FilePath::child(u"/", u"tmp"), u"/tmp");
    EXPECT_EQ(FilePath::child(u"/Users/ana/", u"x.txt"), u"/Users/ana/x.txt");
    EXPECT_EQ(FilePath::child(u"", u"x"), u"/x");

    struct Case {
        const char* path;
        const char* ancestor;
        bool within;
    };
    const std::vector<Case> cases{
        {"/a", "/a", true},   {"/a/b", "/", true},   {"/ab", "/a", false},
        {"/a/b", "/a", true}, {"/a", "/a/b", false}, {"a", "/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilePath::isWithin(s(c.path), s(c.ancestor)), c.within) << c.path << " in " << c.ancestor;

    EXPECT_TRUE(FilePath::isSame(u"/a/b/", u"/a/b"));
    EXPECT_FALSE(FilePath::isSame(u"/a/B", u"/a/b"));
    // Two spellings of é are two names on Linux: a delete of both must not drop one.
    EXPECT_FALSE(FilePath::isSame(u"/Caf\u00e9", u"/Cafe\u0301"));
}

TEST(FilePathTest, SameItemOnDiskAsksTheDiskOnlyForOneFolderAndCaseOnlyNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString notes = dir.filePath(QStringLiteral("Notes.txt"));
    const QString lower = dir.filePath(QStringLiteral("notes.txt"));
    const QString other = dir.filePath(QStringLiteral("other.txt"));
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A hard link whose name differs only in case stands for a case-insensitive volume's second spelling.
    ASSERT_EQ(::link(qv::FileNameCodec::encode(notes).constData(), qv::FileNameCodec::encode(lower).constData()), 0);
    ASSERT_EQ(::link(qv::FileNameCodec::encode(notes).constData(), qv::FileNameCodec::encode(other).constData()), 0);
    QTemporaryDir second;
    const QString elsewhere = second.filePath(QStringLiteral("Notes.txt"));
    ASSERT_EQ(::link(qv::FileNameCodec::encode(notes).constData(), qv::FileNameCodec::encode(elsewhere).constData()),
              0);

    struct Case {
        const char* what;
        QString a;
        QString b;
        bool same;
    };
    const std::vector<Case> cases{
        {"names differing in case", notes, lower, true},
        {"itself while it exists", notes, notes + u'/', true},
        {"another name of the same inode", notes, other, false},
        {"another folder", notes, elsewhere, false},
        {"a missing item with itself", dir.filePath(QStringLiteral("gone")), dir.filePath(QStringLiteral("gone")),
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilePath::isSameItemOnDisk(c.a, c.b), c.same) << c.what;
}

FileEntry entry(const QString& id, QStringList tags = {})
{
    return FileEntry(id, id.mid(id.lastIndexOf(u'/') + 1), std::nullopt, false, false, false, false, false, 10,
                     std::nullopt, std::nullopt, QStringLiteral("text/plain"), std::move(tags), true);
}

TEST(FileEntryTest, DisplayNameEqualityAndHash)
{
    const FileEntry plain = entry(QStringLiteral("/x/a.txt"));
    EXPECT_EQ(plain.displayName, u"a.txt");
    const FileEntry tagged = entry(QStringLiteral("/x/a.txt"), {QStringLiteral("red")});
    EXPECT_NE(plain, tagged);
    EXPECT_EQ(plain.id, tagged.id);

    FileEntry sized = plain;
    sized.size = std::nullopt;
    FileEntry zero = plain;
    zero.size = 0;
    // An absent value and a present 0 are different records, and hash apart.
    const QSet<FileEntry> set{plain, tagged, sized, zero, entry(QStringLiteral("/x/a.txt"))};
    EXPECT_EQ(set.size(), 4);
    EXPECT_EQ(qHash(plain), qHash(entry(QStringLiteral("/x/a.txt"))));

    const FileEntry shown(QStringLiteral("/home/ana/Desktop"), QStringLiteral("Desktop"), QStringLiteral("Mesa"), true,
                          false, false, false, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}, true);
    EXPECT_EQ(shown.displayName, u"Mesa");
    EXPECT_TRUE(shown.toJson().value(QStringLiteral("size")).isNull());
}

TEST(DriveCapacityTest, MadeOnlyWithBothFiguresAndATotal)
{
    struct Case {
        std::optional<quint64> total;
        std::optional<quint64> free;
        std::optional<std::pair<quint64, quint64>> made;
    };
    const quint64 max = std::numeric_limits<quint64>::max();
    const std::vector<Case> cases{
        {std::nullopt, 5, std::nullopt},
        {10, std::nullopt, std::nullopt},
        {0, 0, std::nullopt},
        {10, 4, std::pair<quint64, quint64>{10, 4}},
        {10, 11, std::pair<quint64, quint64>{10, 10}},
        {max, max, std::pair<quint64, quint64>{max, max}},
    };
    for (const auto& c : cases) {
        const auto made = DriveCapacity::make(c.total, c.free);
        ASSERT_EQ(made.has_value(), c.made.has_value());
        if (made) {
            EXPECT_EQ(made->total(), c.made->first);
            EXPECT_EQ(made->free(), c.made->second);
        }
    }
}

// Only what a service must implement; everything else is the contract's default.
class MinimalService final : public FileSystemService {
public:
    QSet<QString> present;

    qv::Expected<QList<FileEntry>, ReadFailure> contents(const QString&, std::stop_token) const override
    {
        return QList<FileEntry>{};
    }
    qv::Expected<FileEntry, ReadFailure> entry(const QString& path, std::stop_token stop) const override
    {
        // A lookup that honoured a raised token would make a landed move look failed.
        if (stop.stop_requested())
            return qv::Unexpected<ReadFailure>(Cancelled{});
        if (!present.contains(path))
            return qv::Unexpected<ReadFailure>(FileSystemError::notFound);
        return ::entry(path);
    }
    QList<FileEntry> volumes(std::stop_token) const override { return {}; }
    QList<FileEntry> homeDirectories(std::stop_token) const override { return {}; }
    std::optional<qint64> freeSpace(const QString&, std::stop_token) const override { return std::nullopt; }
    std::optional<QString> volumeIdentifier(const QString&, std::stop_token) const override { return std::nullopt; }
    qv::Expected<void, ChangeFailure> copyItem(const QString&, const QString&, std::stop_token) const override
    {
        return {};
    }
    qv::Expected<void, ChangeFailure> moveItem(const QString&, const QString&, std::stop_token) const override
    {
        return {};
    }
    qv::Expected<void, OperationError> removeItem(const QString&, std::stop_token) const override { return {}; }
    qv::Expected<QString, ChangeFailure> trashItem(const QString& path, std::stop_token) const override { return path; }
    qv::Expected<void, ChangeFailure> createDirectory(const QString&, std::stop_token) const override { return {}; }
    qv::Expected<void, ChangeFailure> createFile(const QString&, std::stop_token) const override { return {}; }
    qv::Expected<void, ChangeFailure> write(const QByteArray&, const QString&, std::stop_token) const override
    {
        return {};
    }
    bool verify(const QString&, const QString&, std::stop_token) const override { return false; }
};

TEST(FileSystemServiceTest, DefaultsOfAMinimalService)
{
    const MinimalService fs;
    const QString p = QStringLiteral("/x");
    const std::stop_token token;
    EXPECT_EQ(fs.volumeCapacity(p, token), std::nullopt);
    EXPECT_TRUE(fs.isWritable(p, token));
    const auto prefix = fs.readTextPrefix(p, 100, token);
    ASSERT_TRUE(prefix);
    EXPECT_EQ(*prefix, std::nullopt);
    EXPECT_EQ(fs.readTail(p, 10, token), QByteArray());
    EXPECT_EQ(fs.readRange(p, 0, 10, token), QByteArray());
    EXPECT_EQ(fs.itemIdentity(p, token), std::nullopt);
    EXPECT_EQ(fs.attributes(p, token), FileAttributes{});
    EXPECT_EQ(fs.deviceUploadState(p, token), DeviceUploadState::notApplicable);
}

TEST(FileSystemServiceTest, MoveLandedOnlyWhenTheSourceIsGoneAndTheDestinationThere)
{
    const QString a = QStringLiteral("/src"), b = QStringLiteral("/dst");
    struct Case {
        bool source;
        bool destination;
        bool landed;
    };
    const std::vector<Case> cases{
        {true, true, false}, {true, false, false}, {false, false, false}, {false, true, true}};
    for (const auto& c : cases) {
        MinimalService fs;
        if (c.source)
            fs.present.insert(a);
        if (c.destination)
            fs.present.insert(b);
        EXPECT_EQ(fs.moveLanded(a, b), c.landed) << c.source << c.destination;
    }
}

}  // namespace
