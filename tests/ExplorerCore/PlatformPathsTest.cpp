#include <gtest/gtest.h>

#include "ExplorerCore/PathBar.h"
#include "ExplorerCore/PhoneLocation.h"
#include "ExplorerCore/PlatformPaths.h"
#include "ExplorerCore/StandardFolderName.h"
#include "ExplorerTestSupport.h"
#include "QuorvelleCore/Foundation/L.h"

using namespace qv::explorer;

namespace {

using qv::explorer::test::s;

TEST(PathBarTest, ResolveTypedText)
{
    const QString current = QStringLiteral("/home/ana/Docs");
    const QString home = QStringLiteral("/home/ana");
    struct Case {
        const char* text;
        std::optional<const char*> path;
    };
    const std::vector<Case> cases{
        {"", std::nullopt},
        {" \n\t", std::nullopt},
        {"~", "/home/ana"},
        {" ~ ", "/home/ana"},
        {"~/", "/home/ana"},
        {"~/Music/", "/home/ana/Music"},
        {"/", "/"},
        {"//etc//", "/etc"},
        {"/usr/../etc/./x", "/etc/x"},
        {"/..", "/"},
        {"sub/dir/", "/home/ana/Docs/sub/dir"},
        {"..", "/home/ana"},
        {"../../../..", "/"},
        {"~user", "/home/ana/Docs/~user"},
        {"./a", "/home/ana/Docs/a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathBar::resolve(s(c.text), current, home), c.path ? std::optional(s(*c.path)) : std::nullopt)
            << c.text;
}

TEST(PhoneLocationTest, APathInsideAPhoneSplitsIntoItsMountRootAndTheRest)
{
    struct Case {
        QString path;
        std::optional<std::pair<QString, QString>> split;
    };
    const std::vector<Case> cases{
        {QStringLiteral("/run/user/1000/quorvelle/phones/Quorvelle-Pixel/DCIM/férias\n1.jpg"),
         std::pair{QStringLiteral("/run/user/1000/quorvelle/phones/Quorvelle-Pixel"), QStringLiteral("DCIM/férias\n1.jpg")}},
        {QStringLiteral("/run/user/1000/quorvelle/phones/Quorvelle-Pixel/"),
         std::pair{QStringLiteral("/run/user/1000/quorvelle/phones/Quorvelle-Pixel"), QString()}},
        {QStringLiteral("/tmp/rt//quorvelle//phones/Quorvelle-A/quorvelle/phones/Quorvelle-B/x"),
         std::pair{QStringLiteral("/tmp/rt/quorvelle/phones/Quorvelle-A"), QStringLiteral("quorvelle/phones/Quorvelle-B/x")}},
        {QStringLiteral("/run/user/1000/quorvelle/phones/Outro/a.jpg"), std::nullopt},
        {QStringLiteral("/home/ana/Fotos/a.jpg"), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto split = PhoneLocation::split(c.path);
        ASSERT_EQ(split.has_value(), c.split.has_value()) << c.path.toStdString();
        if (split) {
            EXPECT_EQ(split->root, c.split->first) << c.path.toStdString();
            EXPECT_EQ(split->relative, c.split->second) << c.path.toStdString();
        }
    }
}

TEST(PhoneLocationTest, PhoneDomainsUnderTheRuntimeFolder)
{
    struct Case {
        const char* path;
        std::optional<const char*> volume;
    };
    const std::vector<Case> cases{
        {"/run/user/1000/quorvelle/phones/Quorvelle-Pixel", "phone:Quorvelle-Pixel"},
        {"/run/user/1000/quorvelle/phones/Quorvelle-Pixel/DCIM/a.jpg", "phone:Quorvelle-Pixel"},
        {"/run/user/1000/quorvelle/phones/Quorvelle-Pixel/", "phone:Quorvelle-Pixel"},
        {"/tmp/rt//quorvelle//phones/Quorvelle-A/quorvelle/phones/Quorvelle-B", "phone:Quorvelle-A"},
        // any runtime folder: the rule never compares with this session's
        {"/quorvelle/phones/Quorvelle-X", "phone:Quorvelle-X"},
        {"/run/user/1000/quorvelle/phones/Quorvelle-", std::nullopt},
        {"/run/user/1000/quorvelle/phones", std::nullopt},
        {"/run/user/1000/quorvelle/phones/Pixel", std::nullopt},
        {"/run/user/1000/Quorvelle/phones/Quorvelle-Pixel", std::nullopt},
        {"/run/user/1000/phones/Quorvelle-Pixel", std::nullopt},
        // the other system's form no longer counts
        {"/home/ana/Library/CloudStorage/Quorvelle-Pixel", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto expected = c.volume ? std::optional(s(*c.volume)) : std::nullopt;
        EXPECT_EQ(PhoneLocation::volumeIdentifier(s(c.path)), expected) << c.path;
        EXPECT_EQ(PhoneLocation::isInsidePhone(s(c.path)), expected.has_value()) << c.path;
    }
}

PlatformPaths::Folders folders()
{
    return PlatformPaths::Folders{QStringLiteral("/home/ana"),
                                  QStringLiteral("/home/ana/.local/share/"),
                                  QStringLiteral("/home/ana/Mesa/"),
                                  QStringLiteral("/home/ana/Videos"),
                                  QStringLiteral("ana"),
                                  QStringLiteral("/run/user/1000/")};
}

TEST(PlatformPathsTest, FoldersMountParentsAndVolumeRoots)
{
    const PlatformPaths paths(folders());
    EXPECT_EQ(paths.trashFiles(), u"/home/ana/.local/share/Trash/files");
    EXPECT_EQ(paths.desktop(), s("/home/ana/Mesa"));
    EXPECT_EQ(paths.movies(), s("/home/ana/Videos"));
    EXPECT_EQ(paths.phonesFolder(), s("/run/user/1000/quorvelle/phones"));
    EXPECT_EQ(paths.mountParents(), (QStringList{s("/media/ana"), s("/run/media/ana"), s("/media"), s("/mnt")}));

    struct Case {
        const char* path;
        std::optional<const char*> parent;
        bool root;
    };
    const std::vector<Case> cases{
        {"/media/ana/USB", "/media/ana", true},
        {"/media/ana/USB/photos", "/media/ana", false},
        {"/media/ana", "/media", false},
        {"/media/bob", "/media", true},
        {"/media", std::nullopt, false},
        {"/mnt/disk/", "/mnt", true},
        {"/run/media/ana/Stick", "/run/media/ana", true},
        {"/run/media/bob/Stick", std::nullopt, false},
        {"/mntx/disk", std::nullopt, false},
        {"/home/ana", std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(paths.mountParent(s(c.path)), c.parent ? std::optional(s(*c.parent)) : std::nullopt) << c.path;
        EXPECT_EQ(paths.isVolumeRoot(s(c.path)), c.root) << c.path;
    }

    auto plain = folders();
    plain.desktop = QStringLiteral("/home/ana/");  // a user folder equal to home is none
    plain.videos = std::nullopt;
    plain.userName.clear();
    plain.runtimeDirectory = std::nullopt;
    const PlatformPaths bare(plain);
    EXPECT_EQ(bare.desktop(), std::nullopt);
    EXPECT_EQ(bare.movies(), std::nullopt);
    EXPECT_EQ(bare.phonesFolder(), std::nullopt);
    EXPECT_EQ(bare.mountParents(), (QStringList{s("/media"), s("/mnt")}));
}

TEST(StandardFolderNameTest, TitlesOfTheTrashDesktopAndVideos)
{
    const PlatformPaths paths(folders());
    const QString en = QStringLiteral("en");
    const auto title = [&](const char* item, std::optional<QString> desktop, std::optional<QString> trash,
                           std::optional<QString> movies) {
        return StandardFolderName::override(s(item), desktop, trash, movies, en);
    };
    const auto text = [&](const char* key) { return std::optional(qv::L::string(s(key), en)); };
    // A trailing "/" on the folder does not prevent the match.
    EXPECT_EQ(title("/home/ana/Mesa", s("/home/ana/Mesa/"), paths.trashFiles(), paths.movies()),
              text("explorer.folder.desktop"));
    EXPECT_EQ(title("/home/ana/.local/share/Trash/files/", paths.desktop(), paths.trashFiles() + u'/', paths.movies()),
              text("explorer.tree.trash"));
    EXPECT_EQ(title("/home/ana/Videos", paths.desktop(), paths.trashFiles(), paths.movies()),
              text("explorer.folder.movies"));
    // The trash is asked first when two folders are one.
    EXPECT_EQ(title("/x", s("/x"), s("/x"), s("/x")), text("explorer.tree.trash"));
    // A folder the system does not report never matches.
    EXPECT_EQ(title("/home/ana/Desktop", std::nullopt, std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(title("/home/ana/Mesa/sub", paths.desktop(), paths.trashFiles(), paths.movies()), std::nullopt);
    // Exact comparison: another case is another folder.
    EXPECT_EQ(title("/home/ana/mesa", paths.desktop(), paths.trashFiles(), paths.movies()), std::nullopt);

    // This process's trash follows the data folder of the test session.
    EXPECT_TRUE(StandardFolderName::currentTrash().value_or(QString()).endsWith(u"/Trash/files"));
}

}  // namespace
