// The This computer page: its location, capacities, tiles and the reads under a time limit.
#include <QUrl>

#include <gtest/gtest.h>

#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/FakeFileSystem.h"
#include "ExplorerTestSupport.h"
#include "QuorvelleCore/Foundation/L.h"

using namespace qv::explorer;
using namespace std::chrono_literals;

namespace {

using qv::explorer::test::s;

qv::ConnectedPhone phone(const char* name, const char* folder, QList<qv::ConnectedPhone::Storage> storages = {})
{
    qv::ConnectedPhone p;
    p.name = s(name);
    p.url = QUrl::fromLocalFile(s(folder));
    p.storages = std::move(storages);
    return p;
}

TEST(DrivesTest, LocationAndCapacities)
{
    for (const char* path : {"/.quorvelle-this-computer", "/.quorvelle-this-computer/"})
        EXPECT_TRUE(ComputerLocation::isComputer(s(path))) << path;
    for (const char* path : {"/.quorvelle-this-computer/x", "/", ""})
        EXPECT_FALSE(ComputerLocation::isComputer(s(path))) << path;

    EXPECT_EQ(DriveCapacity::make(0, 5), std::nullopt);
    EXPECT_EQ(DriveCapacity::make(std::nullopt, 5), std::nullopt);
    EXPECT_EQ(DriveCapacity::make(5, std::nullopt), std::nullopt);
    struct Case {
        quint64 total;
        quint64 free;
        double used;
        bool nearlyFull;
    };
    for (const Case& c : {Case{100, 150, 0.0, false}, Case{100, 10, 0.9, true}, Case{1000, 101, 0.899, false},
                          Case{100, 0, 1.0, true}}) {
        const auto capacity = DriveCapacity::make(c.total, c.free);
        ASSERT_TRUE(capacity);
        EXPECT_DOUBLE_EQ(DriveCapacityText::usedFraction(*capacity), c.used) << c.total << " " << c.free;
        EXPECT_EQ(DriveCapacityText::isNearlyFull(*capacity), c.nearlyFull) << c.total << " " << c.free;
    }
    const QStringList previous = qv::L::applicationLanguages();
    struct Line {
        const char* language;
        const char* locale;
        quint64 total;
        quint64 free;
        const char* text;
    };
    for (const Line& l : {Line{"en", "en_US", 64'000'000'000, 0, "Zero bytes free of 64.0 GB"},
                          Line{"pt-BR", "pt_BR", 64'000'000'000, 10'500'000'000, "10,5 GB livres de 64,0 GB"},
                          Line{"en", "en_US", ~quint64(0), ~quint64(0), "9,223,372 TB free of 9,223,372 TB"}}) {
        qv::L::setApplicationLanguages({s(l.language)});
        EXPECT_EQ(DriveCapacityText::text(*DriveCapacity::make(l.total, l.free), QLocale(s(l.locale))), s(l.text));
    }
    qv::L::setApplicationLanguages(previous);
}

TEST(DrivesTest, TilesAndTitles)
{
    const QStringList previous = qv::L::applicationLanguages();
    qv::L::setApplicationLanguages({s("en")});
    EXPECT_TRUE(DriveListing::items({}, {}).isEmpty());
    FileEntry a;
    a.id = s("/media/u/B");
    a.name = s("Backup");
    FileEntry root;
    root.id = s("/");
    root.name = s("File System");
    const qv::ConnectedPhone bare = phone("Phone 10", "/run/p/Quorvelle-10");
    const qv::ConnectedPhone zero = phone("Phone 9", "/run/p/Quorvelle-9", {{s("Internal"), 0, 0}});
    const qv::ConnectedPhone two =
        phone("Ana", "/run/p/Quorvelle-ana", {{s("A"), std::nullopt, 5}, {s("B"), 64'000'000'000, 10'000'000'000}});
    const qv::ConnectedPhone sameName = phone("ana", "/run/p/Quorvelle-other");
    const QList<DriveItem> items = DriveListing::items({a, root}, {bare, zero, sameName, two});
    const QList<DriveItem> want{
        {s("/media/u/B"), s("Backup"), DriveItem::Volume{}},
        {s("/"), s("File System"), DriveItem::Volume{}},
        {s("/run/p/Quorvelle-other"), s("ana"), DriveItem::Phone{}},
        {s("/run/p/Quorvelle-ana/A"), s("Ana – A"), DriveItem::Phone{}},
        {s("/run/p/Quorvelle-ana/B"), s("Ana – B"),
         DriveItem::Phone{DriveCapacity::make(64'000'000'000, 10'000'000'000)}},
        {s("/run/p/Quorvelle-9"), s("Phone 9"), DriveItem::Phone{}},
        {s("/run/p/Quorvelle-10"), s("Phone 10"), DriveItem::Phone{}},
    };
    EXPECT_EQ(items, want);
    qv::L::setApplicationLanguages(previous);
}

TEST(DrivesTest, ReadsEndAtTheLimitAtTheAnswerOrAtTheStop)
{
    auto fs = std::make_shared<FakeFileSystem>();
    fs->add(s("/media/u/B"), true);
    fs->setVolumePaths({s("/"), s("/media/u/B")});
    fs->setCapacity(DriveCapacity::make(100, 10), s("/media/u/B"));
    // A service slower than any limit: the read answers none at the limit, which is all the test waits.
    fs->setCapacityDelay(std::chrono::hours(1));
    EXPECT_EQ(DriveReader::capacity(s("/media/u/B"), fs, 20ms, {}), std::nullopt);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(DriveReader::capacity(s("/media/u/B"), fs, std::chrono::hours(1), stop.get_token()), std::nullopt);
    fs->setCapacityDelay({});
    EXPECT_EQ(DriveReader::capacity(s("/media/u/B"), fs, std::chrono::hours(1), {}), DriveCapacity::make(100, 10));
    EXPECT_EQ(DriveReader::capacity(s("/elsewhere"), fs, std::chrono::hours(1), {}), std::nullopt)
        << "an immediate answer without capacity ends the read at once";
    const auto volumes = DriveReader::volumes(fs, std::chrono::hours(1), {});
    ASSERT_TRUE(volumes);
    EXPECT_EQ(volumes->size(), 2);
    auto job = DriveReader::startCapacity(s("/media/u/B"), fs);
    auto future = job.future();
    future.waitForFinished();
    EXPECT_EQ(future.result(), DriveCapacity::make(100, 10));
}

}  // namespace
