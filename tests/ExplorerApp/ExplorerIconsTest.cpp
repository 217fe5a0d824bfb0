#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ExplorerApp/ExplorerIcons.h"
#include "ExplorerCore/NativePath.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"

using qv::explorer::FileEntry;
using qv::explorer::KnownFolder;
using qv::explorer::KnownFolderMap;
using qv::explorerapp::IconLookup;

namespace {

// A folder of fixtures: a known Documents folder, plain files, a plain folder, links (to a file, to the known
// folder, dangling, a loop) and a folder whose name holds non-ASCII text, a byte that is no UTF-8 and a line feed.
class ExplorerIconsFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        ASSERT_TRUE(QDir(root).mkpath(u"Documents"_qs));
        ASSERT_TRUE(QDir(root).mkpath(u"plain"_qs));
        writeBytes(u"a.txt"_qs, "a");
        writeBytes(u"b.txt"_qs, "b");
        ASSERT_EQ(::symlink("a.txt", path("link-to-file").constData()), 0);
        ASSERT_EQ(::symlink("Documents", path("link-to-documents").constData()), 0);
        ASSERT_EQ(::symlink("gone", path("dangling").constData()), 0);
        ASSERT_EQ(::symlink("loop", path("loop").constData()), 0);
        oddName = qv::FileNameCodec::decode(QByteArrayView("p\xc3\xa1st\xff\nX"));
        ASSERT_EQ(::mkdir(qv::explorer::native(root + u'/' + oddName).constData(), 0755), 0);

        QHash<QString, KnownFolder> folders{{root + u"/Documents"_qs, KnownFolder::documents}};
        IconLookup::Environment environment;
        environment.knownFolders = std::make_shared<KnownFolderMap>(folders);
        environment.themeIcon = [this](const QString& name) {
            themeAsks.append(name);
            return QIcon();
        };
        lookup = std::make_unique<IconLookup>(environment);
    }

    // QTemporaryDir cannot remove a name that is no UTF-8.
    void TearDown() override
    {
        const QByteArray odd = qv::explorer::native(root + u'/' + oddName);
        ::unlink(QByteArray(odd + "/.directory").constData());
        ::rmdir(odd.constData());
    }

    QByteArray path(const char* leaf) const { return qv::explorer::native(root) + '/' + leaf; }

    void writeBytes(const QString& name, const QByteArray& bytes) const
    {
        QFile file(root + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    void writeDirectoryEntry(const QString& folder, const QByteArray& content) const
    {
        const QByteArray file = qv::explorer::native(root + u'/' + folder) + "/.directory";
        FILE* f = std::fopen(file.constData(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(content.constData(), 1, size_t(content.size()), f);
        std::fclose(f);
    }

    FileEntry entryFor(const QString& leaf, bool isDirectory, std::optional<QString> type, bool isLink = false,
                       bool local = true) const
    {
        FileEntry e;
        e.id = root + u'/' + leaf;
        e.name = leaf;
        e.isDirectory = isDirectory;
        e.isSymbolicLink = isLink;
        e.contentType = std::move(type);
        e.isOnLocalVolume = local;
        return e;
    }

    QTemporaryDir dir;
    QString root;
    QString oddName;
    QStringList themeAsks;
    std::unique_ptr<IconLookup> lookup;
};

}  // namespace

TEST_F(ExplorerIconsFixture, LookupOrderOverFixtures)
{
    const struct {
        const char* what;
        FileEntry entry;
        QString decision;
    } rows[] = {
        {"a typed file", entryFor(u"a.txt"_qs, false, u"text/plain"_qs), u"type:text/plain"_qs},
        {"an alias of a type", entryFor(u"a.txt"_qs, false, u"text/x-log"_qs), u"type:text/x-log"_qs},
        {"an invalid type", entryFor(u"a.txt"_qs, false, u"no such/type"_qs), u"path"_qs},
        {"no type", entryFor(u"b.txt"_qs, false, std::nullopt), u"path"_qs},
        {"a known folder", entryFor(u"Documents"_qs, true, u"inode/directory"_qs), u"known:documents"_qs},
        {"a plain folder", entryFor(u"plain"_qs, true, u"inode/directory"_qs), u"generic-folder"_qs},
        {"an odd name", entryFor(oddName, true, u"inode/directory"_qs), u"generic-folder"_qs},
        {"a link to a file", entryFor(u"link-to-file"_qs, false, u"inode/symlink"_qs, true), u"path+link"_qs},
        {"a link to a known folder", entryFor(u"link-to-documents"_qs, false, std::nullopt, true),
         u"known:documents+link"_qs},
        {"a dangling link", entryFor(u"dangling"_qs, false, u"inode/symlink"_qs, true), u"path"_qs},
        {"a link loop", entryFor(u"loop"_qs, false, u"inode/symlink"_qs, true), u"path"_qs},
        {"a link off local volumes", entryFor(u"link-to-documents"_qs, false, std::nullopt, true, false), u"path"_qs},
        {"a known folder off local volumes", entryFor(u"Documents"_qs, true, std::nullopt, false, false),
         u"known:documents"_qs},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto answer = lookup->icon(row.entry);
        EXPECT_EQ(answer.decision, row.decision);
        EXPECT_FALSE(answer.icon.isNull());
    }
}

TEST_F(ExplorerIconsFixture, FilesOfOneTypeShareOneImageAndOneThemeLookup)
{
    const auto a = lookup->icon(entryFor(u"a.txt"_qs, false, u"text/plain"_qs));
    const qsizetype asked = themeAsks.size();
    const auto b = lookup->icon(entryFor(u"b.txt"_qs, false, u"text/plain"_qs));
    EXPECT_EQ(a.icon.cacheKey(), b.icon.cacheKey());
    EXPECT_EQ(themeAsks.size(), asked);
    EXPECT_TRUE(themeAsks.contains(u"text-plain"_qs));
    EXPECT_TRUE(themeAsks.contains(u"text-x-generic"_qs));

    // Plain folders share the generic image too.
    const auto p = lookup->icon(entryFor(u"plain"_qs, true, std::nullopt));
    const auto q = lookup->icon(entryFor(oddName, true, std::nullopt));
    EXPECT_EQ(p.icon.cacheKey(), q.icon.cacheKey());
}

// The desktop entry wins over the drawing once the properties window invalidated the path; before that the cached
// answer stays, and folders off local volumes are never probed.
TEST_F(ExplorerIconsFixture, DirectoryEntryIconWinsAfterInvalidate)
{
    const FileEntry documents = entryFor(u"Documents"_qs, true, std::nullopt);
    EXPECT_EQ(lookup->icon(documents).decision, u"known:documents"_qs);
    EXPECT_EQ(lookup->iconForFile(documents.id).decision, u"known:documents"_qs);
    writeDirectoryEntry(u"Documents"_qs, "[Desktop Entry]\nIcon=folder-red\n");
    EXPECT_EQ(lookup->icon(documents).decision, u"known:documents"_qs);
    lookup->invalidate(documents.id);
    EXPECT_EQ(lookup->icon(documents).decision, u"custom"_qs);
    EXPECT_EQ(lookup->iconForFile(documents.id).decision, u"path"_qs);
    EXPECT_TRUE(themeAsks.contains(u"folder-red"_qs));
    EXPECT_FALSE(lookup->knownFolderIcon(
        documents.id,
        *std::make_shared<KnownFolderMap>(QHash<QString, KnownFolder>{{documents.id, KnownFolder::documents}}), true));

    writeDirectoryEntry(oddName, "[Desktop Entry]\r\n  Icon = x\nIcon=/nowhere/icon.png\n");
    EXPECT_EQ(lookup->icon(entryFor(oddName, true, std::nullopt, false, false)).decision, u"generic-folder"_qs);
    lookup->invalidate(root + u'/' + oddName);
    EXPECT_EQ(lookup->icon(entryFor(oddName, true, std::nullopt)).decision, u"custom"_qs);
}

TEST_F(ExplorerIconsFixture, MarkerReadingRefusesWhatIsNoDesktopEntry)
{
    const struct {
        const char* what;
        QByteArray content;
        std::optional<QString> name;
    } rows[] = {
        {"no icon line", "[Desktop Entry]\nName=x\n", std::nullopt},
        {"an empty value", "Icon=\n", std::nullopt},
        {"a value", "Icon=folder-blue\n", u"folder-blue"_qs},
        {"binary junk", QByteArray("\0\xff\x01Icon", 7), std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        writeDirectoryEntry(u"plain"_qs, row.content);
        EXPECT_EQ(IconLookup::customIconName(root + u"/plain"_qs), row.name);
    }
    // A FIFO in its place is not opened for reading in a way that blocks; a link in its place is not followed.
    ASSERT_EQ(::unlink(path("plain/.directory").constData()), 0);
    ASSERT_EQ(::mkfifo(path("plain/.directory").constData(), 0644), 0);
    EXPECT_EQ(IconLookup::customIconName(root + u"/plain"_qs), std::nullopt);
    writeDirectoryEntry(u"Documents"_qs, "Icon=x\n");
    ASSERT_TRUE(QDir(root).mkpath(u"linked"_qs));
    ASSERT_EQ(::symlink("../Documents/.directory", path("linked/.directory").constData()), 0);
    EXPECT_EQ(IconLookup::customIconName(root + u"/linked"_qs), std::nullopt);
}

TEST_F(ExplorerIconsFixture, CachesStayBoundedAndInvalidatingAStrangerChangesNothing)
{
    for (int i = 0; i < IconLookup::cacheLimit + 40; ++i) {
        (void)lookup->iconForFile(root + u"/n"_qs + QString::number(i) + u".png"_qs);
        (void)lookup->folderIcon(u"/remote/f"_qs + QString::number(i), false);
        (void)lookup->icon(entryFor(u"x"_qs, false, u"application/x-qv-"_qs + QString::number(i)));
    }
    auto counts = lookup->cacheCounts();
    EXPECT_EQ(counts.byPath, IconLookup::cacheLimit);
    EXPECT_EQ(counts.folderByPath, IconLookup::cacheLimit);
    EXPECT_EQ(counts.byType, IconLookup::cacheLimit);
    lookup->invalidate(u"/never/asked"_qs);
    const auto after = lookup->cacheCounts();
    EXPECT_EQ(after.byPath, counts.byPath);
    EXPECT_EQ(after.folderByPath, counts.folderByPath);
    EXPECT_EQ(after.byType, counts.byType);
}

// The kind column's texts in both languages: a folder, a symbolic link, a type with a description and one without.
TEST(KindDescriptionTest, KindTextsInBothLanguages)
{
    const auto entry = [](bool isDirectory, std::optional<QString> type, bool isLink) {
        FileEntry e;
        e.id = u"/x/y"_qs;
        e.isDirectory = isDirectory;
        e.contentType = std::move(type);
        e.isSymbolicLink = isLink;
        return e;
    };
    const struct {
        const char* language;
        QString folder;
        QString link;
        QString plain;
        QString unknown;
    } rows[] = {
        {"en", u"Folder"_qs, u"Symbolic link"_qs, u"Plain text document"_qs, u"File"_qs},
        {"pt-BR", u"Pasta"_qs, u"Ligação simbólica"_qs, u"Documento de Texto"_qs, u"Arquivo"_qs},
    };
    const QLocale before;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        // As the explorer does once it knows the suite's language.
        qv::L::setPreferredLanguage(QString::fromLatin1(row.language));
        qv::L::applyLocale();
        const QLocale locale = qv::L::locale();
        using qv::explorerapp::KindDescription;
        EXPECT_EQ(KindDescription::text(entry(true, u"inode/directory"_qs, false), locale), row.folder);
        EXPECT_EQ(KindDescription::text(entry(false, u"inode/symlink"_qs, true), locale), row.link);
        EXPECT_EQ(KindDescription::text(entry(false, u"text/plain"_qs, false), locale), row.plain);
        EXPECT_EQ(KindDescription::text(entry(false, u"application/x-qv-nothing"_qs, false), locale), row.unknown);
    }
    qv::L::setPreferredLanguage(std::nullopt);
    QLocale::setDefault(before);
}
