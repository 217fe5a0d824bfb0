#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Platform/FileNameCodec.h"
#include "Platform/PrivateFolder.h"

namespace qv::platform {
namespace {

using PrivateKind = PrivateFolder::Problem::Kind;

// Removes the test's tree by its bytes: QTemporaryDir cannot remove names that are not UTF-8.
struct PrivateTreeRemover {
    QByteArray root;
    ~PrivateTreeRemover()
    {
        ::nftw(
            root.constData(), [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
};

mode_t privateModeOf(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Folders named with a line feed and bytes that are not UTF-8, in every state the check tells apart.
TEST(PrivateFolderTest, TellsAPrivateFolderFromTheRest)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    temporary.setAutoRemove(false);
    const QByteArray root = qv::FileNameCodec::encode(temporary.path());
    const PrivateTreeRemover remover{root};
    const QByteArray mine = root + "/minha\n\xff";
    const QByteArray open = root + "/aberta\xfe";
    const QByteArray groupOnly = root + "/grupo";
    const QByteArray file = root + "/arquivo";
    const QByteArray link = root + "/atalho";
    ASSERT_EQ(::mkdir(mine.constData(), 0700), 0);
    ASSERT_EQ(::mkdir(open.constData(), 0700), 0);
    ASSERT_EQ(::chmod(open.constData(), 0755), 0);
    ASSERT_EQ(::mkdir(groupOnly.constData(), 0700), 0);
    ASSERT_EQ(::chmod(groupOnly.constData(), 0710), 0);
    ASSERT_EQ(::close(::open(file.constData(), O_CREAT | O_WRONLY, 0600)), 0);
    ASSERT_EQ(::symlink(mine.constData(), link.constData()), 0);
    // Another owner: a folder given away when root, else the root folder, which root owns.
    QByteArray foreign = "/";
    if (::geteuid() == 0) {
        foreign = root + "/alheia";
        ASSERT_EQ(::mkdir(foreign.constData(), 0700), 0);
        ASSERT_EQ(::chown(foreign.constData(), 65534, 65534), 0);
    }
    struct Case {
        const char* name;
        QByteArray path;
        std::optional<PrivateKind> kind;
    };
    const Case cases[] = {
        {"private", mine, std::nullopt},
        {"open to others", open, PrivateKind::openToOthers},
        {"open to its group", groupOnly, PrivateKind::openToOthers},
        {"a file", file, PrivateKind::notAFolder},
        {"a link to a private folder", link, PrivateKind::notAFolder},
        {"another owner", foreign, PrivateKind::otherOwner},
        {"missing", root + "/nada", PrivateKind::unreadable},
        {"empty", QByteArray(), PrivateKind::unreadable},
        {"with a NUL", QByteArray("/tmp\0x", 6), PrivateKind::unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto problem = PrivateFolder::check(c.path);
        EXPECT_EQ(problem ? std::optional(problem->kind) : std::nullopt, c.kind);
    }
    EXPECT_EQ(PrivateFolder::check(open)->mode, 0755u);
    EXPECT_EQ(PrivateFolder::check(root + "/nada")->error, ENOENT);
    if (::geteuid() == 0)
        EXPECT_EQ(PrivateFolder::check(foreign)->owner, 65534u);
}

TEST(PrivateFolderTest, EnsureMakesAMissingFolderPrivateAndChangesNoOther)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    temporary.setAutoRemove(false);
    const QByteArray root = qv::FileNameCodec::encode(temporary.path());
    const PrivateTreeRemover remover{root};
    const QByteArray made = root + "/nova\n\x80";
    EXPECT_EQ(PrivateFolder::ensure(made), std::nullopt);
    EXPECT_EQ(privateModeOf(made), 0700u);
    EXPECT_EQ(PrivateFolder::ensure(made), std::nullopt);

    const QByteArray open = root + "/aberta";
    ASSERT_EQ(::mkdir(open.constData(), 0755), 0);
    ASSERT_EQ(::chmod(open.constData(), 0755), 0);
    ASSERT_TRUE(PrivateFolder::ensure(open).has_value());
    EXPECT_EQ(privateModeOf(open), 0755u);  // checked, never changed

    // Missing parents come too; only the last folder is made private.
    const QByteArray deep = root + "/a/b\xff/c";
    EXPECT_EQ(PrivateFolder::ensure(deep)->kind, PrivateKind::unreadable);
    EXPECT_EQ(PrivateFolder::ensureWithParents(deep), std::nullopt);
    EXPECT_EQ(privateModeOf(deep), 0700u);

    const QByteArray file = root + "/arquivo";
    ASSERT_EQ(::close(::open(file.constData(), O_CREAT | O_WRONLY, 0600)), 0);
    const auto below = PrivateFolder::ensureWithParents(file + "/x");
    ASSERT_TRUE(below.has_value());
    EXPECT_EQ(below->kind, PrivateKind::unreadable);
    EXPECT_EQ(below->error, ENOTDIR);
    EXPECT_EQ(PrivateFolder::ensure(file)->kind, PrivateKind::notAFolder);
}

}  // namespace
}  // namespace qv::platform
