// Which folders a folder holds, as an unread row of the tree asks: on the disk, through the gateway's default, and
// under each listing filter.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/FakeFileSystem.h"
#include "ExplorerCore/Subfolders.h"
#include "OffGuiThread.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

using namespace qv::explorer;

namespace qv::explorer {

void PrintTo(const Subfolders& f, std::ostream* os)
{
    *os << "{plain " << f.plain << ", hidden " << f.hidden << ", system " << f.system << ", hidden system "
        << f.hiddenSystem << "}";
}

}  // namespace qv::explorer

namespace {

using qv::explorer::test::native;
using qv::explorer::test::offGuiThread;

Subfolders withPlainFolder()
{
    Subfolders f;
    f.plain = true;
    return f;
}

Subfolders withHiddenFolderOnly()
{
    Subfolders f;
    f.hidden = true;
    return f;
}

// Folders made of byte names, so that a name that is not UTF-8 or holds a line feed can be made.
struct FolderLayout {
    const char* what;
    std::vector<QByteArray> folders;
    std::vector<QByteArray> files;
    std::vector<std::pair<QByteArray, QByteArray>> links;  // name, target
    Subfolders found;
};

bool makeLayout(const QByteArray& root, const FolderLayout& layout)
{
    if (::mkdir(root.constData(), 0755) != 0)
        return false;
    for (const QByteArray& folder : layout.folders)
        if (::mkdir(QByteArray(root + '/' + folder).constData(), 0755) != 0)
            return false;
    for (const QByteArray& file : layout.files) {
        const int fd = ::open(QByteArray(root + '/' + file).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        if (file == ".hidden")
            (void)!::write(fd, "escondida\n", 10);
        ::close(fd);
    }
    for (const auto& [name, target] : layout.links)
        if (::symlink(target.constData(), QByteArray(root + '/' + name).constData()) != 0)
            return false;
    return true;
}

TEST(SubfoldersTest, TheDiskSaysWhichFoldersAFolderHolds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray base = native(dir.path());
    // Qt's clean-up cannot name the items whose names are not UTF-8.
    const auto removed = qScopeGuard([&] {
        std::error_code ignored;
        for (const auto& item : std::filesystem::directory_iterator(base.toStdString(), ignored))
            std::filesystem::remove_all(item.path(), ignored);
    });
    ASSERT_EQ(::mkdir(QByteArray(base + "/alvo").constData(), 0755), 0);
    const std::vector<FolderLayout> layouts{
        {"empty", {}, {}, {}, {}},
        {"files only", {}, {"a.txt", "b\nc.txt", "\xff.bin", ".oculto"}, {}, {}},
        {"a folder among files", {"Fotos ç"}, {"a.txt"}, {}, withPlainFolder()},
        {"a folder named by bytes that are not text", {"caf\xe9\nnovo"}, {}, {}, withPlainFolder()},
        {"a dot folder alone", {".git"}, {"a.txt"}, {}, withHiddenFolderOnly()},
        {"a folder its .hidden lists", {"escondida"}, {".hidden"}, {}, withHiddenFolderOnly()},
        {"a link to a folder is no folder", {}, {}, {{"atalho", QByteArray(base + "/alvo")}}, {}},
    };
    const DiskFileSystem disk;
    for (size_t i = 0; i < layouts.size(); ++i) {
        const FolderLayout& layout = layouts[i];
        SCOPED_TRACE(layout.what);
        const QByteArray root = base + "/caso-" + QByteArray::number(qulonglong(i));
        ASSERT_TRUE(makeLayout(root, layout));
        const QString folder = qv::FileNameCodec::decode(root);
        const auto found = offGuiThread([&] { return disk.subfolders(folder, {}); });
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(*found, layout.found);
        // The gateway's default, from the names alone, agrees.
        const auto general = offGuiThread([&] { return disk.FileSystemService::subfolders(folder, {}); });
        ASSERT_TRUE(general.has_value());
        EXPECT_EQ(*general, layout.found);
    }
    // Looking into a folder through a link to it looks into its target.
    ASSERT_EQ(::mkdir(QByteArray(base + "/alvo/dentro").constData(), 0755), 0);
    ASSERT_EQ(::symlink(QByteArray(base + "/alvo").constData(), QByteArray(base + "/por-atalho").constData()), 0);
    const auto throughLink = offGuiThread([&] { return disk.subfolders(dir.path() + u"/por-atalho"_qs, {}); });
    ASSERT_TRUE(throughLink.has_value());
    EXPECT_EQ(*throughLink, withPlainFolder());
    EXPECT_FALSE(offGuiThread([&] { return disk.subfolders(dir.path() + u"/nada"_qs, {}); }).has_value());
    EXPECT_FALSE(offGuiThread([&] { return disk.subfolders(dir.path() + u"/caso-1/a.txt"_qs, {}); }).has_value());
}

// A folder of many files and one folder, the folder made last: the walk finds it wherever the listing puts it.
TEST(SubfoldersTest, AFolderAmongManyFilesIsFound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray base = native(dir.path());
    for (int i = 0; i < 3000; ++i) {
        const QByteArray name = base + "/f-" + QByteArray::number(i);
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const DiskFileSystem disk;
    EXPECT_EQ(offGuiThread([&] { return disk.subfolders(dir.path(), {}); }).value_or(withPlainFolder()), Subfolders{});
    ASSERT_EQ(::mkdir(QByteArray(base + "/.oculta").constData(), 0755), 0);
    EXPECT_EQ(offGuiThread([&] { return disk.subfolders(dir.path(), {}); }).value_or(Subfolders{}),
              withHiddenFolderOnly());
    ASSERT_EQ(::mkdir(QByteArray(base + "/zz última").constData(), 0755), 0);
    const auto found = offGuiThread([&] { return disk.subfolders(dir.path(), {}); });
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(found->plain);
}

TEST(SubfoldersTest, EachFilterShowsItsOwnKinds)
{
    struct Case {
        const char* what;
        void (*add)(Subfolders&);
        bool plainFilter;
        bool hiddenFilter;
        bool systemFilter;
        bool bothFilter;
    };
    const std::vector<Case> cases{
        {"none", [](Subfolders&) {}, false, false, false, false},
        {"a plain one", [](Subfolders& f) { f.add(u"/home/u"_qs, u"Fotos", false); }, true, true, true, true},
        {"a hidden one", [](Subfolders& f) { f.add(u"/home/u"_qs, u".git", true); }, false, true, false, true},
        {"a system root", [](Subfolders& f) { f.add(u"/"_qs, u"usr", false); }, false, false, true, true},
        {"a system root inside a folder is plain", [](Subfolders& f) { f.add(u"/home/u"_qs, u"usr", false); }, true,
         true, true, true},
        {"a hidden system root", [](Subfolders& f) { f.add(u"/"_qs, u"usr", true); }, false, false, false, true},
    };
    const auto filter = [](bool hidden, bool system) {
        ListingFilter f;
        f.showsHidden = hidden;
        f.showsSystem = system;
        return f;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Subfolders found;
        c.add(found);
        EXPECT_EQ(found.isShownBy(filter(false, false)), c.plainFilter);
        EXPECT_EQ(found.isShownBy(filter(true, false)), c.hiddenFilter);
        EXPECT_EQ(found.isShownBy(filter(false, true)), c.systemFilter);
        EXPECT_EQ(found.isShownBy(filter(true, true)), c.bothFilter);
    }
}

// The in-memory gateway answers through the default, from its entries.
TEST(SubfoldersTest, TheInMemoryGatewayAnswersFromItsEntries)
{
    FakeFileSystem fs;
    fs.add(u"/m/cheia/dentro"_qs, true);
    fs.add(u"/m/vazia"_qs, true);
    fs.add(u"/m/arquivos/a.txt"_qs, false, 3);
    fs.add(u"/m/oculta/.git"_qs, true, 0, true);
    struct Case {
        const char* folder;
        Subfolders found;
    };
    for (const Case& c : {Case{"/m/cheia", withPlainFolder()}, Case{"/m/vazia", {}}, Case{"/m/arquivos", {}},
                          Case{"/m/oculta", withHiddenFolderOnly()}}) {
        SCOPED_TRACE(c.folder);
        const auto found = fs.subfolders(QString::fromLatin1(c.folder), {});
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(*found, c.found);
    }
}

}  // namespace
