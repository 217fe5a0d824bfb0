#include <QMimeData>

#include <gtest/gtest.h>

#include "Platform/FileNameCodec.h"
#include "PlatformX11/UriList.h"

namespace qv::platform {

// Comments and remote entries name no file; a malformed line makes the whole list name none.
TEST(UriList, LocalFileUrls)
{
    EXPECT_EQ(localFileUrls("file:///tmp/a.png\r\n# comment\nhttps://example.org/b.png\n"),
              QList<QUrl>{QUrl(QStringLiteral("file:///tmp/a.png"))});
    EXPECT_TRUE(localFileUrls("file:///tmp/a.png\nnot a url\n").isEmpty());
}

// A path's bytes come back whole: percent-encoded bytes that are not UTF-8, a line feed, and UTF-8 text.
TEST(UriList, PathsKeepTheirBytes)
{
    const QByteArray uris =
        "file:///tmp/caf%E9%20%FF\r\nfile://localhost/tmp/duas%0Alinhas\r\nfile:///tmp/a%C3%A7%C3%A3o\r\n";
    const QList<QUrl> urls = localFileUrls(uris);
    ASSERT_EQ(urls.size(), 3);
    EXPECT_EQ(FileNameCodec::encode(localFilePath(urls[0])), QByteArray("/tmp/caf\xe9 \xff"));
    EXPECT_EQ(localFilePath(urls[1]), QStringLiteral("/tmp/duas\nlinhas"));
    EXPECT_EQ(localFilePath(urls[2]), QStringLiteral("/tmp/ação"));
    EXPECT_EQ(urls[0].toEncoded(), QByteArray("file:///tmp/caf%E9%20%FF"));
}

// Only an empty host or localhost names this machine; another host's file is no local path, not even "//host/…".
TEST(UriList, FilesOfOtherHostsAreNotLocal)
{
    struct Case {
        const char* url;
        bool local;
    };
    const Case cases[] = {
        {"file:///tmp/a.png", true},
        {"file://localhost/tmp/a.png", true},
        {"file://LocalHost/tmp/a.png", true},
        {"file://server/share/a.png", false},
        {"file://192.168.1.2/tmp/a.png", false},
        {"https://example.org/a.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const QUrl url(QString::fromLatin1(c.url));
        EXPECT_EQ(isLocalFileUrl(url), c.local);
        EXPECT_EQ(localFilePath(url), c.local ? QStringLiteral("/tmp/a.png") : QString());
    }
    EXPECT_EQ(localFileUrls("file://server/share/a.png\nfile://localhost/tmp/b%20c.png\n"),
              QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/b c.png"))});
}

// A file address whose name no file can have (a NUL byte, a slash inside a name, a path that is not absolute) makes
// the whole list name nothing, and says which address it was, for the explorer's paste and the clipboard history
// alike; bytes that are not UTF-8 and an encoded line feed are names like any other.
TEST(UriList, AnAddressNoFileCanHaveRefusesTheList)
{
    struct Case {
        const char* name;
        QByteArray list;
        QList<QByteArray> paths;
        QByteArray notAFile;
    };
    const Case cases[] = {
        {"a NUL byte in a name", "file:///tmp/y2%00zzz\r\n", {}, "file:///tmp/y2%00zzz"},
        {"a NUL byte after good files",
         "file:///tmp/ok\nfile://localhost/tmp/y2%00\n",
         {},
         "file://localhost/tmp/y2%00"},
        {"a slash inside a name", "file:///tmp/a%2Fb\n", {}, "file:///tmp/a%2Fb"},
        {"a slash inside a name, lower case", "file:///tmp/a%2fb\n", {}, "file:///tmp/a%2fb"},
        {"a relative file address", "file:y2\n", {}, "file:y2"},
        {"a file address without a path", "file://localhost\n", {}, "file://localhost"},
        {"bytes that are not UTF-8", "file:///tmp/caf%E9%20%FF\n", {"/tmp/caf\xe9 \xff"}, {}},
        {"an encoded line feed", "file:///tmp/duas%0Alinhas\n", {"/tmp/duas\nlinhas"}, {}},
        {"a line feed in the list splits the address", "file:///tmp/duas\nlinhas\n", {}, {}},
        {"a relative address", "y2\n", {}, {}},
        {"addresses of other schemes and hosts", "https://example.org/y2\nfile://server/y2\n", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Expected<QList<QUrl>, QByteArray> read = readUriList(c.list);
        QList<QUrl> urls;
        if (c.notAFile.isEmpty()) {
            ASSERT_TRUE(read.has_value());
            urls = *read;
            QList<QByteArray> paths;
            for (const QUrl& url : urls)
                paths.append(FileNameCodec::encode(localFilePath(url)));
            EXPECT_EQ(paths, c.paths);
        } else {
            ASSERT_FALSE(read.has_value());
            EXPECT_EQ(read.error(), c.notAFile);
            EXPECT_TRUE(namesNoFile(QUrl::fromEncoded(c.notAFile)));
            EXPECT_TRUE(localFilePath(QUrl::fromEncoded(c.notAFile)).isEmpty());
        }
        EXPECT_EQ(localFileUrls(c.list), urls);
        // The same in both desktops' clipboard forms.
        const bool namesSomething = !urls.isEmpty() || !c.notAFile.isEmpty();
        const std::optional<FileList> fromUris = readFileList({{kUriListType, c.list}});
        EXPECT_EQ(fromUris,
                  namesSomething ? std::optional(FileList{urls, FileListMode::copy, c.notAFile}) : std::nullopt);
        const std::optional<FileList> fromGnome = readFileList({{kGnomeCopiedFilesType, "cut\n" + c.list}});
        EXPECT_EQ(fromGnome,
                  namesSomething ? std::optional(FileList{urls, FileListMode::cut, c.notAFile}) : std::nullopt);
    }
}

}  // namespace qv::platform

// The one writing of a file list reads back the same in every form: its own, and each desktop's copy and cut marks
// written by another program.
TEST(UriList, FileListsReadBackInBothDesktopsForms)
{
    using qv::platform::FileList;
    using qv::platform::FileListMode;
    const QList<QUrl> urls{QUrl::fromLocalFile(QStringLiteral("/tmp/relatório final.txt")),
                           QUrl::fromLocalFile(QStringLiteral("/tmp/linha\nnova"))};
    const QByteArray encoded = urls[0].toEncoded() + '\n' + urls[1].toEncoded();
    for (const FileListMode mode : {FileListMode::copy, FileListMode::cut}) {
        SCOPED_TRACE(int(mode));
        QMimeData data;
        qv::platform::writeFileList(data, urls, mode);
        QHash<QByteArray, QByteArray> offers;
        for (const QString& format : data.formats())
            offers.insert(format.toLatin1(), data.data(format));
        EXPECT_EQ(offers.value(qv::platform::kGnomeCopiedFilesType),
                  (mode == FileListMode::cut ? QByteArray("cut\n") : QByteArray("copy\n")) + encoded);
        EXPECT_EQ(offers.contains(qv::platform::kKdeCutSelectionType), mode == FileListMode::cut);
        EXPECT_EQ(qv::platform::readFileList(offers), (FileList{urls, mode}));
    }
    struct Case {
        const char* name;
        QHash<QByteArray, QByteArray> offers;
        std::optional<FileList> expected;
    };
    const QByteArray uriList = encoded + "\r\n";
    const Case cases[] = {
        {"a URI list alone is a copy", {{"text/uri-list", uriList}}, FileList{urls, FileListMode::copy}},
        {"GNOME's cut alone", {{"x-special/gnome-copied-files", "cut\n" + encoded}}, FileList{urls, FileListMode::cut}},
        {"KDE's cut mark",
         {{"text/uri-list", uriList}, {"application/x-kde-cutselection", "1"}},
         FileList{urls, FileListMode::cut}},
        {"KDE's mark off",
         {{"text/uri-list", uriList}, {"application/x-kde-cutselection", "0"}},
         FileList{urls, FileListMode::copy}},
        {"GNOME's list of garbage", {{"x-special/gnome-copied-files", QByteArray("cut\n\xff\xfe", 6)}}, std::nullopt},
        {"web addresses only", {{"text/uri-list", "https://example.org/a\n"}}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qv::platform::readFileList(c.offers), c.expected);
    }
}
