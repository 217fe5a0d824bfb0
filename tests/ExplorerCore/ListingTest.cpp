// The listing's filter and sort, its stored values, and the check-box and click-to-rename rules.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ExplorerCore/CheckboxState.h"
#include "ExplorerCore/DirectoryListing.h"
#include "ExplorerTestSupport.h"
#include "QuorvelleCore/Settings/RecordCoding.h"
#include "QvTestPaths.h"

using namespace qv::explorer;
using Scope = DirectoryListing::SystemFilterScope;

namespace {

using qv::explorer::test::s;

FileEntry item(const QString& path, bool folder = false)
{
    FileEntry e;
    e.id = path;
    e.name = path.mid(path.lastIndexOf(u'/') + 1);
    e.displayName = e.name;
    e.isDirectory = folder;
    return e;
}

using qv::explorer::test::names;

TEST(DirectoryListingTest, SystemRootsAreFilteredByScope)
{
    QList<FileEntry> root;
    for (const char* name : {"bin",  "boot", "dev", "etc",  "home", "lib", "lib64", "lost+found", "media", "mnt", "opt",
                             "proc", "root", "run", "sbin", "snap", "srv", "sys",   "tmp",        "usr",   "var"})
        root << item(u'/' + s(name), true);
    const ListingSortOrder byName;
    EXPECT_EQ(names(DirectoryListing::apply(root, {true, false}, byName, Scope::entry)),
              (QStringList{s("home"), s("media"), s("mnt"), s("tmp")}));
    EXPECT_EQ(DirectoryListing::apply(root, {true, true}, byName, Scope::entry).size(), root.size());

    const QList<FileEntry> usr{item(s("/usr/bin"), true), item(s("/usr/share"), true), item(s("/usr/x.txt"))};
    EXPECT_EQ(DirectoryListing::apply(usr, {true, false}, byName, Scope::entry).size(), 3);
    EXPECT_TRUE(DirectoryListing::apply(usr, {true, false}, byName, Scope::path).isEmpty());
    EXPECT_EQ(DirectoryListing::apply(usr, {true, true}, byName, Scope::path).size(), 3);

    struct Case {
        const char* path;
        bool systemPath;
        bool systemEntry;
    };
    for (const Case& c :
         {Case{"/usr", true, true}, Case{"/usr/lib", true, false}, Case{"/etc/", true, true},
          Case{"/home/ann/etc", false, false}, Case{"/Usr", false, false}, Case{"/", false, false},
          Case{"/tmp/../var/log", true, false}, Case{"relative/usr", false, false}, Case{"", false, false}}) {
        EXPECT_EQ(DirectoryListing::isSystemPath(s(c.path)), c.systemPath) << c.path;
        EXPECT_EQ(DirectoryListing::isSystemEntry(s(c.path)), c.systemEntry) << c.path;
    }
}

TEST(DirectoryListingTest, HiddenEntriesFollowTheFilterAlone)
{
    FileEntry hidden = item(s("/home/u/.config"), true);
    hidden.isHidden = true;
    const QList<FileEntry> entries{hidden, item(s("/home/u/a"))};
    for (const bool system : {false, true}) {
        EXPECT_EQ(DirectoryListing::apply(entries, {false, system}, {}, Scope::entry).size(), 1);
        EXPECT_EQ(DirectoryListing::apply(entries, {true, system}, {}, Scope::entry).size(), 2);
    }
}

TEST(DirectoryListingTest, EntryOrder)
{
    const auto at = [](double seconds) { return qv::fromReferenceSeconds(seconds); };
    FileEntry folderB = item(s("/d/B"), true);
    FileEntry folderA = item(s("/d/a"), true);
    FileEntry app = item(s("/d/Editor.app"), true);
    app.isPackage = true;
    FileEntry f2 = item(s("/d/file2"));
    f2.size = 10;
    f2.modified = at(100);
    f2.contentType = s("text/plain");
    FileEntry f10 = item(s("/d/file10"));
    f10.size = 30;
    f10.modified = at(50);
    f10.contentType = s("image/png");
    FileEntry bare = item(s("/d/zeta"));
    FileEntry upper = item(s("/d/Zeta"));
    const QList<FileEntry> all{bare, f10, folderB, app, upper, f2, folderA};
    struct Case {
        const char* name;
        ListingSortOrder sort;
        QStringList order;
    };
    const std::vector<Case> cases{
        {"name ascending",
         {SortField::name, true},
         {s("a"), s("B"), s("Editor.app"), s("file2"), s("file10"), s("Zeta"), s("zeta")}},
        {"name descending keeps folders first and equal names by path",
         {SortField::name, false},
         {s("B"), s("a"), s("Zeta"), s("zeta"), s("file10"), s("file2"), s("Editor.app")}},
        {"size descending, missing last",
         {SortField::size, false},
         {s("a"), s("B"), s("file10"), s("file2"), s("Editor.app"), s("Zeta"), s("zeta")}},
        {"size ascending, missing last",
         {SortField::size, true},
         {s("a"), s("B"), s("file2"), s("file10"), s("Editor.app"), s("Zeta"), s("zeta")}},
        {"modified descending",
         {SortField::modified, false},
         {s("a"), s("B"), s("file2"), s("file10"), s("Editor.app"), s("Zeta"), s("zeta")}},
        {"modified ascending",
         {SortField::modified, true},
         {s("a"), s("B"), s("file10"), s("file2"), s("Editor.app"), s("Zeta"), s("zeta")}},
        {"kind without a function, missing last either way",
         {SortField::kind, false},
         {s("a"), s("B"), s("file2"), s("file10"), s("Editor.app"), s("Zeta"), s("zeta")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names(DirectoryListing::apply(all, {true, true}, c.sort, Scope::entry)), c.order);
    }
    const QHash<QString, QString> kinds{{s("image/png"), s("Image")}, {s("\u0001file"), s("Document")}};
    EXPECT_EQ(names(DirectoryListing::apply(all, {true, true}, {SortField::kind, true}, Scope::entry, kinds)),
              (QStringList{s("a"), s("B"), s("Editor.app"), s("Zeta"), s("zeta"), s("file10"), s("file2")}))
        << "no text: empty first; then Document, Image, then the table's gap filled by text/plain";
    EXPECT_EQ(names(DirectoryListing::folders(all)), (QStringList{s("a"), s("B")}));
    EXPECT_TRUE(DirectoryListing::apply({}, {}, {}, Scope::entry).isEmpty());
    EXPECT_TRUE(DirectoryListing::folders({}).isEmpty());
}

TEST(DirectoryListingTest, BigListingsSortedInRunsMergeIntoOneOrder)
{
    // Big enough to be keyed and sorted in runs on several threads: every neighbour pair must still follow the
    // order, equal names (one per run boundary and more) must keep their path order, and nothing may be lost.
    const auto at = [](double seconds) { return qv::fromReferenceSeconds(seconds); };
    constexpr int count = 20'000;
    QList<FileEntry> all;
    for (int i = 0; i < count; ++i) {
        const int n = (i * 7919) % count;
        FileEntry e =
            item(QStringLiteral("/big/%1/File %2.txt").arg(i, 5, 10, QLatin1Char('0')).arg(n % 5000), i % 97 == 0);
        e.size = n % 13;
        e.modified = at(n % 31);
        e.contentType = i % 3 == 0 ? std::optional<QString>(s("text/plain")) : std::nullopt;
        all.append(e);
    }
    const QHash<QString, QString> kinds{{s("text/plain"), s("Text")}};
    for (const ListingSortOrder sort :
         {ListingSortOrder{SortField::name, true}, ListingSortOrder{SortField::name, false},
          ListingSortOrder{SortField::size, true}, ListingSortOrder{SortField::modified, false},
          ListingSortOrder{SortField::kind, true}}) {
        const QList<FileEntry> sorted = DirectoryListing::apply(all, {}, sort, Scope::entry, kinds);
        ASSERT_EQ(sorted.size(), all.size());
        QSet<QString> seen;
        for (const FileEntry& e : sorted)
            seen.insert(e.id);
        EXPECT_EQ(seen.size(), count);
        for (qsizetype i = 1; i < sorted.size(); ++i) {
            const FileEntry& a = sorted[i - 1];
            const FileEntry& b = sorted[i];
            // Each pair alone is sorted the same way: two entries in the right order stay in it.
            const QList<FileEntry> pair = DirectoryListing::apply({b, a}, {}, sort, Scope::entry, kinds);
            ASSERT_EQ(pair.front().id, a.id)
                << int(sort.field) << " at " << i << ": " << a.id.toStdString() << " before " << b.id.toStdString();
        }
    }
}

TEST(DirectoryListingTest, ListingsSortedWhereTheyLieKeepTheSameOrderAsCopiedOnes)
{
    // Small listings are sorted on the calling thread, big ones in runs; a listing kept whole is sorted where it lies
    // and given back as the result, one with entries filtered out, or still shared, is left as it came.
    const auto at = [](double seconds) { return qv::fromReferenceSeconds(seconds); };
    const auto listing = [&](int count, bool hidden) {
        QList<FileEntry> all;
        for (int i = 0; i < count; ++i) {
            const int n = (i * 7919) % count;
            FileEntry e = item(QStringLiteral("/pasta/%1 Arquivo %2.txt").arg(i % 3 == 0 ? s("ç") : s("c")).arg(n % 700),
                               i % 41 == 0);
            e.id += QString::number(i);
            e.size = n % 13;
            e.modified = at(n % 31);
            e.contentType = i % 3 == 0 ? std::optional<QString>(s("text/plain")) : std::nullopt;
            e.isHidden = hidden && i % 10 == 0;
            all.append(e);
        }
        return all;
    };
    const QHash<QString, QString> kinds{{s("text/plain"), s("Texto")}};
    struct Case {
        int count;
        bool hidden;
        ListingFilter filter;
        ListingSortOrder sort;
        bool shared;
        bool inPlace;
    };
    const ListingSortOrder byName{SortField::name, true};
    for (const Case& c : {
             Case{300, false, {}, byName, false, true},
             Case{300, true, {false, false}, byName, false, false},
             Case{300, true, {true, false}, ListingSortOrder{SortField::size, false}, false, true},
             Case{9000, false, {}, byName, false, true},
             Case{9000, false, {}, ListingSortOrder{SortField::name, false}, false, true},
             Case{9000, false, {}, ListingSortOrder{SortField::kind, true}, false, true},
             Case{9000, false, {}, ListingSortOrder{SortField::modified, false}, false, true},
             Case{9000, true, {false, false}, byName, false, false},
             Case{9000, false, {}, byName, true, false},
             Case{1, false, {}, byName, false, true},
             Case{0, false, {}, byName, false, true},
         }) {
        const QList<FileEntry> raw = listing(c.count, c.hidden);
        const QList<FileEntry> expected = DirectoryListing::apply(raw, c.filter, c.sort, Scope::entry, kinds);
        QList<FileEntry> given = raw;
        given.detach();
        const QList<FileEntry> holder = c.shared ? given : QList<FileEntry>();
        const QList<FileEntry> sorted = DirectoryListing::applyInPlace(given, c.filter, c.sort, Scope::entry, kinds);
        const std::string label = std::to_string(c.count) + " by " + std::to_string(int(c.sort.field))
                                  + (c.hidden ? " hidden" : "") + (c.shared ? " shared" : "");
        ASSERT_EQ(sorted.size(), expected.size()) << label;
        for (qsizetype i = 0; i < sorted.size(); ++i)
            ASSERT_EQ(sorted[i].id, expected[i].id) << label << " at " << i;
        // Sorted where it lay: the result is the given list itself.
        EXPECT_EQ(c.count > 0 && sorted.constData() == given.constData(), c.inPlace && c.count > 0) << label;
        if (!c.inPlace) {
            ASSERT_EQ(given.size(), raw.size()) << label;
            for (qsizetype i = 0; i < raw.size(); ++i)
                ASSERT_EQ(given[i].id, raw[i].id) << label << " at " << i;
        }
    }
}

TEST(DirectoryListingTest, KindKeysAndMetadataNames)
{
    FileEntry folder = item(s("/d/f"), true);
    folder.contentType = s("inode/directory");
    FileEntry alias = item(s("/d/a"));
    alias.isAlias = true;
    FileEntry typedAlias = alias;
    typedAlias.contentType = s("text/plain");
    EXPECT_EQ(DirectoryListing::kindKey(folder), s("\u0001folder"));
    EXPECT_EQ(DirectoryListing::kindKey(alias), s("\u0001alias"));
    EXPECT_EQ(DirectoryListing::kindKey(typedAlias), s("text/plain"));
    EXPECT_EQ(DirectoryListing::kindKey(item(s("/d/x"))), s("\u0001file"));
    for (const char* name : {".DS_Store", "._photo.jpg", "Icon\r", ".Trashes", ".fseventsd"})
        EXPECT_TRUE(DirectoryListing::isSystemMetadata(s(name))) << name;
    for (const char* name : {".ds_store", "Icon", "a._b", ".hidden"})
        EXPECT_FALSE(DirectoryListing::isSystemMetadata(s(name))) << name;
    EXPECT_TRUE(DirectoryListing::isEmptyForUser({}));
    EXPECT_TRUE(DirectoryListing::isEmptyForUser({item(s("/d/.DS_Store")), item(s("/d/._a"))}));
    FileEntry hidden = item(s("/d/.x"));
    hidden.isHidden = true;
    EXPECT_FALSE(DirectoryListing::isEmptyForUser({item(s("/d/.DS_Store")), hidden}));
}

TEST(ListingValuesTest, StrictJsonAndRoundTrip)
{
    EXPECT_EQ(qv::RecordCoding::encode(ListingSortOrder{SortField::size, false}).value(),
              QByteArray(R"({"field":"size","ascending":false})"));
    EXPECT_EQ(qv::RecordCoding::encode(ListingFilter{true, false}).value(),
              QByteArray(R"({"showsHidden":true,"showsSystem":false})"));
    EXPECT_EQ(qv::RecordCoding::decode<ListingSortOrder>(R"({"ascending":false,"field":"size"})"),
              (ListingSortOrder{SortField::size, false}));
    for (const char* bad : {R"({"field":"size"})", R"({"field":"Name","ascending":true})",
                            R"({"field":"size","ascending":"no"})", R"([])"})
        EXPECT_EQ(qv::RecordCoding::decode<ListingSortOrder>(QByteArray(bad)), std::nullopt) << bad;
    EXPECT_EQ(qv::RecordCoding::decode<ListingFilter>(QByteArray(R"({"showsHidden":true})")), std::nullopt);
    QStringList fields;
    for (const auto& entry : qv::EnumTraits<SortField>::entries)
        fields << QString::fromLatin1(entry.raw.data(), qsizetype(entry.raw.size()));
    EXPECT_EQ(fields, (QStringList{s("name"), s("modified"), s("created"), s("kind"), s("size")}));
}

TEST(CheckboxStateTest, BoxesHeaderAndClickToRename)
{
    EXPECT_FALSE(CheckboxState::isVisible(false, true, true));
    EXPECT_FALSE(CheckboxState::isVisible(true, false, false));
    EXPECT_TRUE(CheckboxState::isVisible(true, true, false));
    EXPECT_TRUE(CheckboxState::isVisible(true, false, true));

    struct Header {
        qint64 selected;
        qint64 total;
        HeaderCheckboxState state;
    };
    for (const Header& h : {Header{0, 10, HeaderCheckboxState::none}, Header{3, 10, HeaderCheckboxState::mixed},
                            Header{10, 10, HeaderCheckboxState::all}, Header{12, 10, HeaderCheckboxState::all},
                            Header{5, 0, HeaderCheckboxState::none}, Header{-1, 10, HeaderCheckboxState::none}})
        EXPECT_EQ(headerCheckboxState(h.selected, h.total), h.state) << h.selected << "/" << h.total;
    EXPECT_TRUE(clickSelectsAll(HeaderCheckboxState::none));
    EXPECT_TRUE(clickSelectsAll(HeaderCheckboxState::mixed));
    EXPECT_FALSE(clickSelectsAll(HeaderCheckboxState::all));

    struct Click {
        const char* name;
        bool sole;
        qint64 count;
        bool hit;
        bool single;
        bool drag;
        ClickModifier modifier;
        bool schedules;
    };
    for (const Click& c : {Click{"all met", true, 1, true, false, false, ClickModifier::none, true},
                           Click{"double click", true, 2, true, false, false, ClickModifier::none, false},
                           Click{"no count", true, 0, true, false, false, ClickModifier::none, false},
                           Click{"shift", true, 1, true, false, false, ClickModifier::shift, false},
                           Click{"command", true, 1, true, false, false, ClickModifier::command, false},
                           Click{"opens on single click", true, 1, true, true, false, ClickModifier::none, false},
                           Click{"dragged", true, 1, true, false, true, ClickModifier::none, false},
                           Click{"beside the name", true, 1, false, false, false, ClickModifier::none, false},
                           Click{"not the sole selection", false, 1, true, false, false, ClickModifier::none, false}})
        EXPECT_EQ(ClickToRename::shouldSchedule(c.sole, c.count, c.hit, c.single, c.drag, c.modifier), c.schedules)
            << c.name;

    struct Hit {
        double offset;
        double field;
        double text;
        bool centered;
        bool hits;
    };
    for (const Hit& h : {Hit{50, 200, 80, false, true}, Hit{81, 200, 80, false, false}, Hit{50, 200, 80, true, false},
                         Hit{60, 200, 80, true, true}, Hit{140, 200, 80, true, true}, Hit{0, 200, 300, true, true},
                         Hit{200, 200, 300, false, true}, Hit{0, 200, -5, false, true}, Hit{1, 200, -5, false, false},
                         Hit{100, 200, -5, true, true}, Hit{0, 200, std::nan(""), false, true},
                         Hit{3, 200, std::nan(""), false, false}})
        EXPECT_EQ(ClickToRename::hitsName(h.offset, h.field, h.text, h.centered), h.hits)
            << h.offset << " " << h.field << " " << h.text << " " << h.centered;
    EXPECT_NE(qHash(ClickModifier::shift), qHash(ClickModifier::command));
}

TEST(DirectoryListingTest, QvctlListsARealFolderInOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* folder : {"Docs", "archive"})
        ASSERT_TRUE(QDir(dir.path()).mkdir(s(folder)));
    for (const char* file : {"file10.txt", "file2.txt", ".hidden-file", "Zebra.txt"}) {
        QFile f(dir.path() + u'/' + s(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(qsizetype(std::strlen(file)), 'x'));
    }
    struct Case {
        QStringList options;
        QStringList names;
    };
    for (const Case& c :
         {Case{{}, {s("archive"), s("Docs"), s("file2.txt"), s("file10.txt"), s("Zebra.txt")}},
          Case{{s("--desc")}, {s("Docs"), s("archive"), s("Zebra.txt"), s("file10.txt"), s("file2.txt")}},
          Case{{s("--hidden"), s("--sort"), s("size")},
               {s("archive"), s("Docs"), s("file2.txt"), s("Zebra.txt"), s("file10.txt"), s(".hidden-file")}}}) {
        QProcess p;
        p.start(QVCTL_PATH, QStringList{s("explorer"), s("listing"), dir.path()} + c.options);
        ASSERT_TRUE(p.waitForFinished(60'000));
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(u'\n'), c.names)
            << qPrintable(c.options.join(u' '));
    }
}

}  // namespace
