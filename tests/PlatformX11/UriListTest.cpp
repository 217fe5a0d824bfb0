#include <gtest/gtest.h>

#include "PlatformX11/UriList.h"

namespace qv::platform {

// Comments and remote entries name no file; a malformed line makes the whole list name none.
TEST(UriList, LocalFileUrls)
{
    EXPECT_EQ(localFileUrls("file:///tmp/a.png\r\n# comment\nhttps://example.org/b.png\n"),
              QList<QUrl>{QUrl(QStringLiteral("file:///tmp/a.png"))});
    EXPECT_TRUE(localFileUrls("file:///tmp/a.png\nnot a url\n").isEmpty());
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

}  // namespace qv::platform
