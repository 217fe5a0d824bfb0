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

}  // namespace qv::platform
