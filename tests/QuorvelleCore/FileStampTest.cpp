#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "QuorvelleCore/Documents/FileStamp.h"

using namespace qv;
using namespace std::chrono;

TEST(FileStampTest, ReadsFreshValues)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.txt"));
    EXPECT_FALSE(FileStamp::read(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("12345");
    f.close();
    const auto first = FileStamp::read(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size, 5);

    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("6");
    f.close();
    const auto second = FileStamp::read(path);
    EXPECT_EQ(second->size, 6);
    EXPECT_TRUE(FileStamp::hasChanged(first, second));
    EXPECT_EQ(FileStamp::read(dir.path())->size, 0);
}

TEST(FileStampTest, ChangeRules)
{
    const auto t = *fromReferenceSeconds(1000.0);
    const FileStamp a{t, 10};
    struct Case {
        const char* name;
        std::optional<FileStamp> recorded, current;
        bool changed;
    };
    const Case cases[] = {
        {"current absent", a, std::nullopt, false},
        {"recorded absent", std::nullopt, a, false},
        {"same", a, a, false},
        {"size differs", a, FileStamp{t, 11}, true},
        {"date differs by a nanosecond", a, FileStamp{t + nanoseconds(1), 10}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileStamp::hasChanged(c.recorded, c.current), c.changed);
    }
}

TEST(FileStampTest, DraftBaseline)
{
    const auto draft = *fromReferenceSeconds(1000.0);
    const FileStamp atOneSecond{draft + seconds(1), 10};
    const FileStamp later{draft + milliseconds(1500), 10};
    EXPECT_EQ(FileStamp::baseline(draft, atOneSecond), atOneSecond);
    EXPECT_EQ(FileStamp::baseline(draft, later), (FileStamp{draft, -1}));
    EXPECT_TRUE(FileStamp::hasChanged(FileStamp::baseline(draft, later), later));
    EXPECT_EQ(FileStamp::baseline(draft, std::nullopt), std::nullopt);
}
