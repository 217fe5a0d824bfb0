// Journeys through the search: the built explorer searching its folder and the whole computer, typed into and
// clicked through the X server, its search status line read through the accessibility bus.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "Common/Journey.h"
#include "Common/SessionDisplay.h"
#include "ExplorerCore/DirectoryListing.h"
#include "ExplorerJourneySupport.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::explorerapp {
namespace {

using qv::test::Accessible;
using qv::test::AccessibleState;

/// The volume as the explorer's walk of the whole computer tells volumes apart: the device and, where the kernel
/// says it, the mount.
std::optional<std::pair<quint64, quint64>> searchJourneyVolume(const QString& path)
{
    struct statx st {};
    if (::statx(AT_FDCWD, FileNameCodec::encode(path).constData(), 0, STATX_BASIC_STATS | STATX_MNT_ID, &st) != 0)
        return std::nullopt;
    const quint64 mount = (st.stx_mask & STATX_MNT_ID) ? quint64(st.stx_mnt_id) : 0;
    return std::pair{quint64(::makedev(st.stx_dev_major, st.stx_dev_minor)), mount};
}

/// Whether the explorer's walk of the whole computer comes to `folder`: on the volume of "/", in no system folder
/// and below no hidden one.
bool searchJourneyWalkReaches(const QString& folder)
{
    const QStringList parts = folder.split(u'/', Qt::SkipEmptyParts);
    return searchJourneyVolume(folder) && searchJourneyVolume(folder) == searchJourneyVolume(QStringLiteral("/"))
           && !explorer::DirectoryListing::isSystemPath(folder)
           && std::none_of(parts.cbegin(), parts.cend(), [](const QString& part) { return part.startsWith(u'.'); });
}

/// `count` empty files in `folder` whose names hold `needle`: names with accented letters, one with a line feed and
/// one whose bytes are not UTF-8. Answers the names made as bytes, empty when one could not be made.
QList<QByteArray> makeMatches(const QString& folder, const QString& needle, int count)
{
    const QByteArray dir = FileNameCodec::encode(folder);
    QList<QByteArray> made;
    for (int i = 0; i < count; ++i) {
        QByteArray name =
            FileNameCodec::encode(QStringLiteral("%1 relatório %2").arg(needle).arg(i, 4, 10, QChar(u'0')));
        if (i == 7)
            name = FileNameCodec::encode(QString(needle + QStringLiteral(" primeira linha\nsegunda")));
        else if (i == 11)
            name = FileNameCodec::encode(needle) + QByteArrayLiteral(" caf\xe9");
        const QByteArray path = dir + '/' + name;
        const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0)
            return {};
        ::close(fd);
        made.append(path);
    }
    return made;
}

/// The explorer searching a fixture that its walk of the whole computer reaches: `near/inner` holds 1,500 matches and
/// `far` 1,000 more, so that the window's folder `near` gives 1,500 hits and the whole computer reaches the limit of
/// 2,000. The needle is new for each run, so that nothing else on the machine matches.
class ExplorerSearchJourney : public ::testing::Test {
protected:
    static constexpr int nearMatches = 1500;
    static constexpr int farMatches = 1000;

    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        // The journey's home lies on the volume of "/" on most machines; where it does not (a separate /tmp), the
        // fixture goes to a folder of its own at the top of "/".
        QString root = journey.home() + QStringLiteral("/busca");
        ASSERT_TRUE(QDir().mkpath(root));
        if (!searchJourneyWalkReaches(root)) {
            m_outside = std::make_unique<QTemporaryDir>(QStringLiteral("/qv-search-journey-XXXXXX"));
            ASSERT_TRUE(m_outside->isValid())
                << "the walk of the whole computer reaches neither the journey's home nor a new folder in /";
            root = m_outside->path();
            ASSERT_TRUE(searchJourneyWalkReaches(root)) << root.toStdString();
        }
        needle = QStringLiteral("qvagulha%1").arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
        near = root + QStringLiteral("/perto");
        ASSERT_TRUE(QDir().mkpath(near + QStringLiteral("/dentro")));
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/longe")));
        m_made = makeMatches(near + QStringLiteral("/dentro"), needle, nearMatches);
        m_made += makeMatches(root + QStringLiteral("/longe"), needle, farMatches);
        ASSERT_EQ(m_made.size(), nearMatches + farMatches);
    }

    void TearDown() override
    {
        // QTemporaryDir cannot remove a name that is not UTF-8.
        for (const QByteArray& path : std::as_const(m_made))
            ::unlink(path.constData());
    }

    /// A button of the search field: the lens (a push button), or a scope (a check box).
    Accessible searchButton(const QString& name)
    {
        return journey.waitFor(window, [&](const Accessible& a) {
            return a.name() == name
                   && (a.role() == QStringLiteral("push button") || a.role() == QStringLiteral("check box"));
        });
    }

    /// "ENGINE · first 2000 results", "ENGINE · 1500 results": the status line of an ended folder-by-folder search.
    static QString ended(const char* countKey, int count)
    {
        return L::text("explorer.search.status.scan.spotlightUnavailable") + QStringLiteral(" · ")
               + L::count(countKey, count);
    }

    qv::test::Journey journey;
    Accessible window;
    QString needle;
    QString near;

private:
    std::unique_ptr<QTemporaryDir> m_outside;
    QList<QByteArray> m_made;
};

// A user searches the whole computer for a name that more than 2,000 items hold, then narrows the search to the
// window's folder and widens it again: the explorer keeps running, and each ended search says what it found without
// saying that it still searches.
TEST_F(ExplorerSearchJourney, aSearchOfThisComputerToTheLimitThenAnotherScopeKeepsTheExplorerRunning)
{
    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {near})) << journey.problem().toStdString();
    window = journey.waitForWindow(QStringLiteral("perto"));
    ASSERT_FALSE(window.isNull()) << journey.describe();

    // The status line, found while the window shows one folder; later reads ask that label alone, not the listing
    // of 2,000 hits.
    const Accessible statusRow = journey.waitFor(
        window, [](const Accessible& a) { return a.name() == L::text("explorer.search.status.accessibility"); });
    ASSERT_FALSE(statusRow.isNull()) << journey.describe();
    const Accessible status = statusRow.find([](const Accessible& a) { return a.role() == QStringLiteral("label"); });
    const Accessible spinner =
        statusRow.find([](const Accessible& a) { return a.role() == QStringLiteral("progress bar"); });
    ASSERT_FALSE(status.isNull()) << statusRow.describe().toStdString();
    ASSERT_FALSE(spinner.isNull()) << statusRow.describe().toStdString();
    // A search ended with `text` and no spinner; a failure says what the line said, or that the explorer is gone.
    const auto endedWith = [&](const QString& text) -> ::testing::AssertionResult {
        (void)journey.waitFor(
            [&] { return !journey.isRunning() || (status.name() == text && !spinner.has(AccessibleState::showing)); });
        if (!journey.isRunning())
            return ::testing::AssertionFailure() << "the explorer is gone, waiting for \"" << text.toStdString() << '"';
        if (status.name() != text || spinner.has(AccessibleState::showing))
            return ::testing::AssertionFailure() << "the status line says \"" << status.name().toStdString()
                                                 << "\", waiting for \"" << text.toStdString() << '"';
        return ::testing::AssertionSuccess();
    };

    const Accessible lens = searchButton(L::text("explorer.search.placeholder"));
    ASSERT_FALSE(lens.isNull()) << journey.describe();
    journey.display().click(lens.center());
    const Accessible computer = searchButton(L::text("explorer.search.scope.wholeMac"));
    const Accessible folder = searchButton(L::text("explorer.search.scope.folder"));
    ASSERT_FALSE(computer.isNull()) << journey.describe();
    ASSERT_FALSE(folder.isNull()) << journey.describe();
    journey.display().click(computer.center());
    const Accessible field = journey.waitFor(window, [](const Accessible& a) {
        return a.role() == QStringLiteral("text") && a.name() == L::text("explorer.search.placeholder");
    });
    ASSERT_FALSE(field.isNull()) << journey.describe();
    journey.display().click(field.center());
    ASSERT_TRUE(journey.waitFor([&] { return field.has(AccessibleState::focused); })) << journey.describe();
    ASSERT_TRUE(journey.display().type(needle));

    const QString atTheLimit = ended("explorer.search.truncated", 2000);
    ASSERT_TRUE(endedWith(atTheLimit));

    // The change of scope after the limit: the explorer went down here before.
    journey.display().click(folder.center());
    ASSERT_TRUE(endedWith(ended("explorer.search.results", nearMatches)));
    journey.display().click(computer.center());
    ASSERT_TRUE(endedWith(atTheLimit));

    const QString searching = L::text("explorer.search.searching").chopped(1);
    EXPECT_FALSE(status.name().contains(searching, Qt::CaseInsensitive)) << status.name().toStdString();
    EXPECT_TRUE(journey.isRunning());
    EXPECT_EQ(journey.quit(), 0);
}

// A user searches a folder, selects a hit and moves it to the trash with Delete: the hit leaves the results at once
// and the others stay, so that a second Delete or any other command cannot reach an item that is no longer there.
// Names with accents, a line feed and bytes that are not UTF-8.
TEST(ExplorerSearchResultsJourney, aHitMovedToTheTrashLeavesTheResults)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    qv::test::Journey journey;
    const QString folder = journey.home() + QStringLiteral("/Relatórios");
    ASSERT_TRUE(QDir().mkpath(folder));
    test::ByteNames names(folder);
    ASSERT_TRUE(names.file(QStringLiteral("praia ção").toUtf8() + " caf\xe9.txt", 30));
    ASSERT_TRUE(names.file(QStringLiteral("praia ção\nlinha.txt").toUtf8(), 20));
    ASSERT_TRUE(names.file(QStringLiteral("praia ção.txt").toUtf8(), 10));
    ASSERT_TRUE(names.file("outro.txt", 5));
    // The trashed one is UTF-8: the clean-up of the journey's folders cannot name other bytes in the trash.
    const QString gone = QStringLiteral("praia ção\u240Alinha.txt");
    const QStringList stay{QStringLiteral("praia ção caf\uFFFD.txt"), QStringLiteral("praia ção.txt")};

    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {folder})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("Relatórios"));
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const Accessible lens =
        journey.waitFor(window, QStringLiteral("push button"), L::text("explorer.search.placeholder"));
    ASSERT_FALSE(lens.isNull()) << journey.describe();
    journey.display().click(lens.center());
    const Accessible field = journey.waitFor(window, [](const Accessible& a) {
        return a.role() == QStringLiteral("text") && a.name() == L::text("explorer.search.placeholder");
    });
    ASSERT_FALSE(field.isNull()) << journey.describe();
    ASSERT_TRUE(journey.waitFor([&] { return field.has(AccessibleState::focused); })) << journey.describe();
    ASSERT_TRUE(journey.display().type(QStringLiteral("praia")));

    const Accessible list = journey.waitFor(window, QStringLiteral("tree"), L::text("explorer.list.accessibleName"));
    ASSERT_FALSE(list.isNull()) << journey.describe();
    const QString threeItems = L::count(QStringLiteral("explorer.status.items"), 3, L::locale());
    ASSERT_TRUE(journey.waitFor([&] { return list.description() == threeItems; })) << list.description().toStdString();
    const Accessible hit = list.find(QStringLiteral("tree item"), gone);
    ASSERT_FALSE(hit.isNull()) << journey.describe();
    journey.display().click(hit.center());
    ASSERT_TRUE(journey.waitFor([&] { return hit.has(AccessibleState::selected); })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Delete")));

    const QString twoItems = L::count(QStringLiteral("explorer.status.items"), 2, L::locale());
    EXPECT_TRUE(journey.waitFor([&] {
        return list.description() == twoItems && list.find(QStringLiteral("tree item"), gone).isNull();
    })) << list.description().toStdString();
    for (const QString& name : stay)
        EXPECT_FALSE(list.find(QStringLiteral("tree item"), name).isNull()) << name.toStdString();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/praia ção\nlinha.txt")));
    EXPECT_TRUE(journey.isRunning());
    EXPECT_EQ(journey.quit(), 0);
}

}  // namespace
}  // namespace qv::explorerapp
