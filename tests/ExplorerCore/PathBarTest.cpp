// The path bar's crumbs, titles and editing text, typed-path completion, phone storages and the trash's title.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/InlineCompletion.h"
#include "ExplorerCore/PathBar.h"
#include "ExplorerCore/PhoneLocation.h"
#include "ExplorerCore/StandardFolderName.h"
#include "ExplorerQvctl.h"
#include "ExplorerTestSupport.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

using namespace qv::explorer;

namespace {

using qv::explorer::test::s;

using qv::explorer::test::kComputer;
const QString kPhone = s("/run/user/1/quorvelle/phones/Quorvelle-Pixel");
// A folder name with the byte 0xFF, as the file-name codec decodes it.
const QString kBadName = QString(QChar(0xDCFF)) + s("x");

using qv::explorer::test::paths;

FileEntry entry(const QString& path, bool isDirectory, bool isPackage = false)
{
    FileEntry e;
    e.id = path;
    e.name = path.mid(path.lastIndexOf(u'/') + 1);
    e.displayName = e.name;
    e.isDirectory = isDirectory;
    e.isPackage = isPackage;
    return e;
}

using Crumbs = QList<std::pair<QString, QString>>;  // title, url

Crumbs folderCrumbs(const QList<PathCrumb>& crumbs)
{
    Crumbs out;
    for (const PathCrumb& c : crumbs) {
        EXPECT_FALSE(c.isFile) << qPrintable(c.url);
        out.append({c.title, c.url});
    }
    return out;
}

const PathBar::FolderTitle kTitles = [](const QString& url) -> std::optional<QString> {
    if (url == u"/home/u")
        return s("Home");
    if (url == u"/srv" || url.endsWith(u"/DCIM"))
        return QString();
    return std::nullopt;
};

const QList<PathBar::MountRoot> kRoots{{kPhone + s("/Internal"), s("Pixel Internal")},
                                       {kPhone + s("/Internal/DCIM"), s("never: the first match wins")},
                                       {s("/"), s("never: a root without components")}};

TEST(PathBarTest, CrumbsOfFoldersVolumesAndStorages)
{
    const QString trash = qv::L::string(s("explorer.tree.trash"));
    struct Case {
        QString folder;
        Crumbs rest;  // after the machine crumb
    };
    const std::vector<Case> cases{
        {s("/"), {}},
        {s("/home/u/./Docs/"), {{s("home"), s("/home")}, {s("Home"), s("/home/u")}, {s("Docs"), s("/home/u/Docs")}}},
        {s("/srv"), {{s("srv"), s("/srv")}}},  // an empty own title falls back to the name
        // Mount parents make no crumb; the component after one is the volume's.
        {s("/media"), {}},
        {s("/media/u"), {}},
        {s("/run/media/u"), {}},
        {s("/run/media"), {{s("run"), s("/run")}, {s("media"), s("/run/media")}}},
        {s("/media/u/Stick/Photos"), {{s("Stick"), s("/media/u/Stick")}, {s("Photos"), s("/media/u/Stick/Photos")}}},
        {s("/media/bob"), {{s("bob"), s("/media/bob")}}},
        {s("/mnt/disk"), {{s("disk"), s("/mnt/disk")}}},
        // Under a storage root deeper crumbs are named by their component, whatever the title function says.
        {kPhone + s("/Internal/DCIM/Camera"),
         {{s("Pixel Internal"), kPhone + s("/Internal")},
          {s("DCIM"), kPhone + s("/Internal/DCIM")},
          {s("Camera"), kPhone + s("/Internal/DCIM/Camera")}}},
        {kPhone + s("/Internal"), {{s("Pixel Internal"), kPhone + s("/Internal")}}},
        // Roots compare by components: "Internal2" is not inside "Internal".
        {kPhone + s("/Internal2"),
         {{s("run"), s("/run")},
          {s("user"), s("/run/user")},
          {s("1"), s("/run/user/1")},
          {s("quorvelle"), s("/run/user/1/quorvelle")},
          {s("phones"), s("/run/user/1/quorvelle/phones")},
          {s("Quorvelle-Pixel"), kPhone},
          {s("Internal2"), kPhone + s("/Internal2")}}},
        // A name that is not UTF-8 shows U+FFFD and keeps its own path.
        {s("/tmp/") + kBadName, {{s("tmp"), s("/tmp")}, {s("\uFFFDx"), s("/tmp/") + kBadName}}},
        // A drive's own trash reads as the trash after the drive, its storage folders folded into it.
        {s("/media/u/Stick/.Trash-1000/files"),
         {{s("Stick"), s("/media/u/Stick")}, {trash, s("/media/u/Stick/.Trash-1000/files")}}},
        {s("/media/u/Stick/.Trash-1000/files/Fotos de março"),
         {{s("Stick"), s("/media/u/Stick")},
          {trash, s("/media/u/Stick/.Trash-1000/files")},
          {s("Fotos de março"), s("/media/u/Stick/.Trash-1000/files/Fotos de março")}}},
        {s("/media/u/Stick/.Trash/1000/files/a"),
         {{s("Stick"), s("/media/u/Stick")},
          {trash, s("/media/u/Stick/.Trash/1000/files")},
          {s("a"), s("/media/u/Stick/.Trash/1000/files/a")}}},
        // Outside its "files" a trash's folders are plain folders.
        {s("/media/u/Stick/.Trash-1000/info"),
         {{s("Stick"), s("/media/u/Stick")},
          {s(".Trash-1000"), s("/media/u/Stick/.Trash-1000")},
          {s("info"), s("/media/u/Stick/.Trash-1000/info")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.folder));
        const auto crumbs =
            PathBar::crumbs(c.folder, s("box"), s("/home/u"), std::nullopt, kTitles, kRoots, s("/machine"), paths());
        EXPECT_EQ(folderCrumbs(crumbs), (Crumbs{{s("box"), s("/machine")}} + c.rest));
        EXPECT_EQ(PathBar::windowTitle(c.folder, s("box"), s("/home/u"), kTitles, kRoots, paths()),
                  c.rest.isEmpty() ? s("box") : c.rest.last().first);
        EXPECT_EQ(PathBar::editingText(c.folder, std::nullopt), FilePath::standardized(c.folder));
    }

    EXPECT_EQ(PathBar::crumbs(kComputer, s("box"), s("/home/u"), std::nullopt, kTitles, kRoots, s("/machine"), paths()),
              QList<PathCrumb>{(PathCrumb{s("box"), kComputer, false})});
    EXPECT_EQ(PathBar::windowTitle(kComputer, s("box"), s("/home/u"), {}, {}, paths()), s("box"));
    // Without a title function every crumb is named by its component.
    EXPECT_EQ(PathBar::windowTitle(s("/home/u"), s("box"), s("/home/u"), {}, {}, paths()), s("u"));
}

TEST(PathBarTest, TheSelectedFileCrumbAndTheEditingText)
{
    const QString folder = s("/home/u/Docs");
    struct Case {
        const char* what;
        std::optional<FileEntry> selected;
        bool shown;
    };
    const std::vector<Case> cases{
        {"a file in the folder", entry(s("/home/u/Docs/a.txt"), false), true},
        {"a package counts as a file", entry(s("/home/u/Docs/App.bundle"), true, true), true},
        {"a plain folder", entry(s("/home/u/Docs/Sub"), true), false},
        {"a file elsewhere", entry(s("/home/u/a.txt"), false), false},
        {"a file deeper down", entry(s("/home/u/Docs/Sub/a.txt"), false), false},
        {"a file with a name that is not UTF-8", entry(s("/home/u/Docs/") + kBadName, false), true},
        {"nothing selected", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto crumbs =
            PathBar::crumbs(folder + u'/', s("box"), s("/home/u"), c.selected, {}, {}, s("/machine"), paths());
        ASSERT_EQ(crumbs.size(), c.shown ? 5 : 4);
        if (c.shown) {
            EXPECT_EQ(crumbs.last(), (PathCrumb{qv::FileNameCodec::displayed(c.selected->name), c.selected->id, true}));
        }
        EXPECT_EQ(PathBar::editingText(folder, c.selected), c.shown ? c.selected->id : folder);
        // The window is named after the folder whatever is selected.
        EXPECT_EQ(PathBar::windowTitle(folder, s("box"), s("/home/u"), {}, {}, paths()), s("Docs"));
    }
    EXPECT_EQ(PathBar::editingText(kComputer, entry(kComputer + s("/a"), false)), QString());
}

TEST(PathBarTest, TypedTextWithNulOrControlCharacters)
{
    const QString here = s("/home/u/Docs");
    // No Linux path holds NUL, and a system call would cut the path there.
    EXPECT_EQ(PathBar::resolve(s("/etc/passwd") + QChar(0) + s("/x"), here, s("/home/u")), std::nullopt);
    EXPECT_EQ(PathBar::resolve(QString(QChar(0)), here, s("/home/u")), std::nullopt);
    // Other control characters are legal in names and stay; only the ends are trimmed.
    EXPECT_EQ(PathBar::resolve(s("a\u0001b\n"), here, s("/home/u")), s("/home/u/Docs/a\u0001b"));
    EXPECT_EQ(PathBar::resolve(s("../../.."), here, s("/home/u")), s("/"));
    EXPECT_EQ(PathBar::resolve(s("/tmp/") + kBadName, here, s("/home/u")), s("/tmp/") + kBadName);
}

FileEntry dir(const char* name, bool isPackage = false)
{
    return entry(s("/d/") + s(name), true, isPackage);
}

TEST(PathBarTest, CompletionMatchesInNameOrderUpToTheCap)
{
    QList<FileEntry> entries{dir("b10"), dir("B9"), dir("b2.app", true), entry(s("/d/b1.txt"), false),
                             dir("ab"),  dir("b1"), dir("Björk")};
    QStringList names;
    for (const FileEntry& e : PathBar::completionMatches(s("b"), entries))
        names << e.name;
    // Numbers in names compare as numbers, letter case and packages and files aside.
    EXPECT_EQ(names, (QStringList{s("b1"), s("B9"), s("b10"), s("Björk")}));

    QList<FileEntry> many;
    for (int i = 40; i > 0; --i)
        many.append(dir(qPrintable(QStringLiteral("m%1").arg(i))));
    const auto capped = PathBar::completionMatches(s("M"), many);
    ASSERT_EQ(capped.size(), PathBar::maximumCompletionMatches);
    EXPECT_EQ(capped.first().name, s("m1"));
    EXPECT_EQ(capped.last().name, s("m20"));

    using Suggestion = InlineCompletion::Suggestion;
    struct Case {
        QString text;
        qsizetype cursor;
        std::optional<Suggestion> want;
    };
    const QList<FileEntry> folders{dir("Music"), dir("Musicals"), dir("caf"), entry(s("/d/caf") + kBadName, true)};
    const std::vector<Case> cases{
        {s("~/mu"), 4, Suggestion{s("~/mu"), s("sic"), s("Music")}},
        {s("MUSICA"), 6, Suggestion{s("MUSICA"), s("ls"), s("Musicals")}},
        // a match equal to the typed component, in any case, means nothing is suggested
        {s("/x/music"), 8, std::nullopt},
        {s("~/mu"), 3, std::nullopt},
        {s("~/mu"), -1, std::nullopt},
        {s("~/mu"), 99, std::nullopt},
        {s("~/"), 2, std::nullopt},
        {s("~/mu") + QChar(0), 5, std::nullopt},
        {s("~/mu\u0007"), 5, std::nullopt},
        {s(".."), 2, std::nullopt},
        {s("~/../mu"), 7, Suggestion{s("~/../mu"), s("sic"), s("Music")}},
        // an exact match among the matches refuses, even when another name continues it
        {s("caf"), 3, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InlineCompletion::suggest(c.text, c.cursor, folders), c.want) << qPrintable(c.text) << c.cursor;
    // A name that is not UTF-8 completes with its own text, so the path it leads to opens it.
    const auto odd = InlineCompletion::suggest(s("/d/caf") + QChar(0xDCFF), 7, folders);
    ASSERT_TRUE(odd);
    EXPECT_EQ(PathBar::resolve(odd->navigationText(), s("/"), s("/home/u")), s("/d/caf") + kBadName);
}

TEST(PhoneLocationTest, StorageRootsAndTheirFreeSpace)
{
    struct Root {
        QString path;
        bool isRoot;
    };
    for (const Root& r :
         {Root{kPhone + s("/Internal"), true}, Root{kPhone + s("/Internal/"), true}, Root{kPhone, false},
          Root{kPhone + s("/Internal/DCIM"), false}, Root{s("/media/u/Internal"), false}, Root{QString(), false}})
        EXPECT_EQ(PhoneLocation::isStorageRoot(r.path), r.isRoot) << qPrintable(r.path);

    const auto phone = [](const QString& folder, QList<qv::ConnectedPhone::Storage> storages) {
        return qv::ConnectedPhone{s("serial"), s("Pixel"), QUrl::fromLocalFile(folder), false, storages};
    };
    const QList<qv::ConnectedPhone> phones{
        phone(kPhone, {{s("Internal"), 64, 10}, {s("Card"), std::nullopt, std::nullopt}}),
        phone(kPhone + s("/Internal"), {{s("DCIM"), 1, 1}}),  // never asked: the first phone holds those paths
        phone(s("/"), {{s("run"), 1, 1}}),
        {s("other"), s("Web"), QUrl(s("https://example.com/x")), false, {{s("x"), 1, 1}}},
        phone(s("/run/user/1/quorvelle/phones/Quorvelle-Tab"), {{s("Internal"), std::nullopt, quint64(1) << 62}}),
    };
    struct Case {
        QString path;
        std::optional<quint64> free;
    };
    for (const Case& c : {Case{kPhone + s("/Internal"), 10}, Case{kPhone + s("/Internal/DCIM/a.jpg"), 10},
                          Case{kPhone + s("/Internal/../Internal"), 10}, Case{kPhone + s("/Card"), std::nullopt},
                          Case{kPhone + s("/Other"), std::nullopt}, Case{kPhone, std::nullopt},
                          Case{s("/run/user/1/quorvelle/phones/Quorvelle-Tab/Internal"), quint64(1) << 62},
                          Case{s("/x"), std::nullopt}, Case{s("/example.com/x"), std::nullopt}})
        EXPECT_EQ(PhoneLocation::freeSpace(c.path, phones), c.free) << qPrintable(c.path);
    EXPECT_EQ(PhoneLocation::freeSpace(kPhone + s("/Internal"), {}), std::nullopt);
}

TEST(StandardFolderNameTest, TrashTitle)
{
    const QString en = s("en");
    const auto trash = std::optional(qv::L::string(s("explorer.tree.trash"), en));
    struct Case {
        const char* folder;
        std::optional<QString> trashFolder;
        std::optional<QString> want;
    };
    for (const Case& c :
         {Case{"/t/Trash/files", s("/t/Trash/files/"), trash}, Case{"/t/Trash/files/", s("/t/Trash/files"), trash},
          Case{"/t/Trash", s("/t/Trash/files"), std::nullopt},
          Case{"/t/trash/files", s("/t/Trash/files"), std::nullopt},
          Case{"/t/Trash/files", std::nullopt, std::nullopt}})
        EXPECT_EQ(StandardFolderName::trashTitle(s(c.folder), c.trashFolder, en), c.want) << c.folder;
}

using qv::explorer::test::Outcome;
using qv::explorer::test::qvctl;

TEST(PathBarQvctlTest, CrumbsAndCompletionOfARealFolder)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = FilePath::standardized(tmp.path());
    ASSERT_TRUE(QDir(root).mkpath(s("Docs/Reports")));
    ASSERT_TRUE(QDir(root).mkpath(s("Docs/reviews")));
    QFile file(root + s("/Docs/Report.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const Outcome crumbs =
        qvctl({s("crumbs"), root + s("/Docs"), s("--machine"), s("box"), s("--home"), s("/home/u"), s("--selected"),
               root + s("/Docs/Report.txt"), s("--mount-root"), root + s("=Storage")});
    ASSERT_EQ(crumbs.exitCode, 0) << qPrintable(crumbs.out);
    const QJsonObject json = QJsonDocument::fromJson(crumbs.out.toUtf8()).object();
    const auto crumb = [](const QString& title, const QString& url, bool isFile) {
        return QJsonObject{{s("title"), title}, {s("url"), url}, {s("isFile"), isFile}};
    };
    EXPECT_EQ(json.value(u"crumbs").toArray(),
              (QJsonArray{crumb(s("box"), kComputer, false), crumb(s("Storage"), root, false),
                          crumb(s("Docs"), root + s("/Docs"), false),
                          crumb(s("Report.txt"), root + s("/Docs/Report.txt"), true)}));
    EXPECT_EQ(json.value(u"windowTitle").toString(), s("Docs"));
    EXPECT_EQ(json.value(u"editingText").toString(), root + s("/Docs/Report.txt"));

    const Outcome suggestion =
        qvctl({s("complete"), s("Docs/rep"), s("--cursor"), s("8"), s("--in"), root + s("/Docs")});
    EXPECT_EQ(suggestion.exitCode, 0);
    EXPECT_EQ(QJsonDocument::fromJson(suggestion.out.toUtf8()).object(),
              (QJsonObject{{s("typed"), s("Docs/rep")},
                           {s("remainder"), s("orts")},
                           {s("folderName"), s("Reports")},
                           {s("navigationText"), s("Docs/Reports")}}));

    struct Case {
        QStringList args;
        int exitCode;
        const char* out;
    };
    const std::vector<Case> cases{
        {{s("complete"), s("Docs/Report.t"), s("--cursor"), s("13"), s("--in"), root + s("/Docs")}, 0, "none"},
        {{s("complete"), s("rev"), s("--cursor"), s("2"), s("--in"), root + s("/Docs")}, 0, "none"},
        {{s("complete"), s("x"), s("--cursor"), s("1"), s("--in"), root + s("/gone")}, 1, R"({"error":"notFound"})"},
        {{s("crumbs"), root, s("--machine"), s("box"), s("--home"), s("/h"), s("--selected"), root + s("/gone")},
         1,
         R"({"error":"notFound"})"},
        {{s("complete"), s("x"), s("--cursor"), s("one"), s("--in"), root}, 2, ""},
        {{s("crumbs"), root, s("--machine"), s("box"), s("--home"), s("/h"), s("--mount-root"), s("=x")}, 2, ""},
        {{s("crumbs")}, 2, ""},
        {{s("complete")}, 2, ""},
        {{s("nav")}, 2, ""},
        {{s("pick-target")}, 0, "none"},
    };
    for (const Case& c : cases) {
        const Outcome run = qvctl(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << qPrintable(c.args.join(u' '));
        EXPECT_EQ(run.out, s(c.out)) << qPrintable(c.args.join(u' '));
    }
}

}  // namespace
