// The drives page of a window at This computer (volume and capacity reads under their limit, late and superseded
// reads dropped, the switch with the listing) and the window's search (the status row, the engines' reports, the
// scope, cancelling, leaving and revealing), over scripted volumes and engines.
#include <condition_variable>
#include <mutex>

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include "ExplorerApp/DrivesViewController.h"
#include "ExplorerApp/EjectableVolumeCache.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/SearchFieldView.h"
#include "ExplorerApp/SearchSession.h"
#include "ExplorerApp/SearchStatusView.h"
#include "ExplorerApp/StatusBarView.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/SearchEngine.h"
#include "ExplorerWindowTestSupport.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp::test {
namespace {

using explorer::CommandID;
using explorer::ComputerLocation;
using explorer::DriveCapacity;
using explorer::FileEntry;

const QString kComputerLocation = QString::fromLatin1(ComputerLocation::url);

FileEntry drivesVolume(const QString& path, const QString& name)
{
    FileEntry entry;
    entry.id = path;
    entry.name = name;
    entry.isDirectory = true;
    return entry;
}

/// The disk, with the volume list and the capacities scripted; either can be held until released (a held call
/// still ends when its caller's race gives up).
class DrivesScriptFileSystem final : public explorer::DiskFileSystem {
public:
    QList<FileEntry> volumes(std::stop_token stop) const override
    {
        std::unique_lock lock(m_mutex);
        ++m_volumeCalls;
        m_changed.wait(lock, stop, [this] { return !m_holdVolumes; });
        return m_volumes;
    }
    std::optional<DriveCapacity> volumeCapacity(const QString& path, std::stop_token stop) const override
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, stop, [&] { return !m_heldCapacities.contains(path); });
        return m_capacities.value(path);
    }

    void setVolumes(QList<FileEntry> volumes)
    {
        std::lock_guard lock(m_mutex);
        m_volumes = std::move(volumes);
    }
    void setCapacity(const QString& path, std::optional<DriveCapacity> capacity)
    {
        std::lock_guard lock(m_mutex);
        m_capacities.insert(path, capacity);
    }
    void holdVolumes(bool hold)
    {
        {
            std::lock_guard lock(m_mutex);
            m_holdVolumes = hold;
        }
        m_changed.notify_all();
    }
    void holdCapacity(const QString& path, bool hold)
    {
        {
            std::lock_guard lock(m_mutex);
            if (hold)
                m_heldCapacities.insert(path);
            else
                m_heldCapacities.remove(path);
        }
        m_changed.notify_all();
    }
    int volumeCalls() const
    {
        std::lock_guard lock(m_mutex);
        return m_volumeCalls;
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable_any m_changed;
    QList<FileEntry> m_volumes;
    QHash<QString, std::optional<DriveCapacity>> m_capacities;
    bool m_holdVolumes = false;
    QSet<QString> m_heldCapacities;
    mutable int m_volumeCalls = 0;
};

/// The window's answers to "can this volume be ejected": the scripted volumes, held until released.
struct DrivesEjectScript {
    std::mutex mutex;
    std::condition_variable cv;
    QSet<QString> ejectable;
    bool held = false;

    void hold(bool on)
    {
        {
            std::lock_guard lock(mutex);
            held = on;
        }
        cv.notify_all();
    }
    EjectableVolumeCache::Lookups lookups(const std::shared_ptr<DrivesEjectScript>& self) const
    {
        return {[self](const QString& path) {
                    std::unique_lock lock(self->mutex);
                    self->cv.wait(lock, [&] { return !self->held; });
                    return self->ejectable.contains(path);
                },
                [](const QString&) { return std::optional<QString>(); }};
    }
};

/// An engine that reports what the test scripts: the queries it was asked, the hits and progress it gives, and
/// whether it then waits for its stop.
struct DrivesSearchScript {
    std::mutex mutex;
    QList<explorer::SearchQuery> queries;
    QList<explorer::SearchHit> hits;
    QList<explorer::SearchProgress> progress;
    bool waitsForStop = false;
};

class DrivesScriptEngine final : public explorer::SearchEngine {
public:
    explicit DrivesScriptEngine(std::shared_ptr<DrivesSearchScript> script) : m_script(std::move(script)) {}
    Expected<void, explorer::SearchFailure> run(const explorer::SearchQuery& query, const HitHandler& onHit,
                                                const ProgressHandler& onProgress, std::stop_token stop) const override
    {
        QList<explorer::SearchHit> hits;
        QList<explorer::SearchProgress> progress;
        bool waits = false;
        {
            std::lock_guard lock(m_script->mutex);
            m_script->queries.append(query);
            hits = m_script->hits;
            progress = m_script->progress;
            waits = m_script->waitsForStop;
        }
        for (const explorer::SearchHit& hit : hits)
            if (!onHit(hit))
                return {};
        for (const explorer::SearchProgress& step : progress)
            onProgress(step);
        if (waits) {
            std::mutex idle;
            std::unique_lock lock(idle);
            std::condition_variable_any never;
            never.wait(lock, stop, [] { return false; });
            return Unexpected(explorer::SearchFailure(Cancelled{}));
        }
        return {};
    }

private:
    std::shared_ptr<DrivesSearchScript> m_script;
};

class ExplorerDrivesSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bench.fs = disk;
        first = bench.folder(QStringLiteral("Volume ção"));
        second = bench.folder(QStringLiteral("Volume dois"));
        disk->setVolumes(
            {drivesVolume(first, QStringLiteral("Volume ção")), drivesVolume(second, QStringLiteral("Volume dois"))});
        disk->setCapacity(first, DriveCapacity::make(1000, 250));
        disk->setCapacity(second, std::nullopt);
    }
    void TearDown() override
    {
        // Nothing stays held for the pool to wait on.
        disk->holdVolumes(false);
        disk->holdCapacity(first, false);
        disk->holdCapacity(second, false);
        eject->hold(false);
    }

    std::unique_ptr<ExplorerWindowController> make(const QString& start, bool spotlight = false)
    {
        ExplorerWindowController::Services services = bench.services();
        services.driveReadLimit = limit;
        services.ejectLookups = eject->lookups(eject);
        const std::shared_ptr<DrivesSearchScript> shared = script;
        services.makeSearchSession = [shared, spotlight](QObject* parent) {
            SearchSession::Engines engines{
                [shared](const explorer::SearchEngineKind&) { return std::make_shared<DrivesScriptEngine>(shared); },
                spotlight};
            SearchSession::Timing timing;
            timing.debounce = std::chrono::milliseconds(1);
            // Every hit is passed on as it comes.
            timing.deliveryInterval = std::chrono::milliseconds(0);
            timing.progressInterval = std::chrono::milliseconds(1);
            return new SearchSession(std::move(engines), std::move(timing), parent);
        };
        auto controller = std::make_unique<ExplorerWindowController>(services, start, explorer::ExplorerSettings{},
                                                                     false, ExplorerWindowMode::browse);
        controller->setFactory(&bench.factory);
        return controller;
    }

    static QStringList tileIDs(const ExplorerWindowController& controller)
    {
        QStringList ids;
        for (const explorer::DriveItem& item : controller.drives()->items())
            ids.append(item.id);
        return ids;
    }

    static explorer::SearchHit hitAt(const QString& path)
    {
        explorer::SearchHit hit;
        hit.entry.id = path;
        hit.entry.name = path.section(u'/', -1);
        return hit;
    }

    /// As the user types: replaces the field's text key by key.
    static void type(ExplorerWindowController& controller, const QString& text)
    {
        controller.searchField()->focusField();
        controller.searchField()->field()->selectAll();
        QTest::keyClicks(controller.searchField()->field(), text);
    }

    ExplorerWindowBench bench;
    std::shared_ptr<DrivesScriptFileSystem> disk = std::make_shared<DrivesScriptFileSystem>();
    std::shared_ptr<DrivesSearchScript> script = std::make_shared<DrivesSearchScript>();
    std::shared_ptr<DrivesEjectScript> eject = std::make_shared<DrivesEjectScript>();
    std::chrono::nanoseconds limit = std::chrono::seconds(5);
    QString first;
    QString second;
};

TEST_F(ExplorerDrivesSearchTest, theVolumesFillThePageAndAFailedCapacityLeavesItsTileWithoutABar)
{
    auto controller = make(kComputerLocation);
    QSignalSpy capacities(controller.get(), &ExplorerWindowController::driveCapacityRead);
    ASSERT_TRUE(waitUntil([&] { return capacities.size() == 2; }));
    EXPECT_EQ(tileIDs(*controller), (QStringList{first, second}));
    EXPECT_EQ(controller->driveVolumes().size(), 2);
    EXPECT_EQ(controller->drives()->readings().value(first), DriveReading::known(*DriveCapacity::make(1000, 250)));
    EXPECT_EQ(controller->drives()->readings().value(second), DriveReading::unavailable());
    EXPECT_FALSE(controller->drives()->view()->isHidden());
    EXPECT_TRUE(controller->list()->isHidden());
    EXPECT_TRUE(controller->statusBar()->text().startsWith(u'2')) << controller->statusBar()->text().toStdString();
}

TEST_F(ExplorerDrivesSearchTest, leavingDuringTheVolumeReadDropsItsLateAnswer)
{
    disk->holdVolumes(true);
    auto controller = make(kComputerLocation);
    QSignalSpy read(controller.get(), &ExplorerWindowController::drivesRead);
    ASSERT_TRUE(waitUntil([&] { return disk->volumeCalls() >= 1; }));
    const QString elsewhere = bench.folder(QStringLiteral("Outra"));
    controller->open(elsewhere, explorer::OpenTarget::sameWindow);
    ASSERT_TRUE(read.wait(5000));
    EXPECT_FALSE(read.first().first().toBool());
    disk->holdVolumes(false);
    EXPECT_FALSE(read.wait(300)) << "nothing more arrives";
    EXPECT_TRUE(controller->drives()->items().isEmpty());
    EXPECT_TRUE(controller->driveVolumes().isEmpty());
    EXPECT_TRUE(controller->drives()->view()->isHidden());
    EXPECT_FALSE(controller->list()->isHidden());
}

TEST_F(ExplorerDrivesSearchTest, aCapacityReadSupersededByARefreshIsDropped)
{
    disk->holdCapacity(first, true);
    // Only the refresh ends the held read: on a loaded machine the usual limit could end it first.
    limit = std::chrono::hours(1);
    auto controller = make(kComputerLocation);
    QSignalSpy capacities(controller.get(), &ExplorerWindowController::driveCapacityRead);
    ASSERT_TRUE(waitUntil([&] { return capacities.size() == 1; }));
    // The refresh command reads the drives again, dropping the capacity still held. The new reads race the
    // dropped one's answer: only the first volume's answers are looked at.
    controller->perform(CommandID::refresh);
    const auto firstVolumeReads = [&] {
        QList<bool> applied;
        for (const QList<QVariant>& read : capacities)
            if (read.at(0).toString() == first)
                applied.append(read.at(1).toBool());
        return applied;
    };
    ASSERT_TRUE(waitUntil([&] { return !firstVolumeReads().isEmpty(); }));
    EXPECT_EQ(firstVolumeReads(), QList<bool>{false});
    disk->holdCapacity(first, false);
    ASSERT_TRUE(waitUntil([&] {
        return controller->drives()->readings().value(first) == DriveReading::known(*DriveCapacity::make(1000, 250));
    }));
}

TEST_F(ExplorerDrivesSearchTest, aVolumeListThatTimesOutKeepsTheTilesShown)
{
    limit = std::chrono::milliseconds(800);
    auto controller = make(kComputerLocation);
    QSignalSpy read(controller.get(), &ExplorerWindowController::drivesRead);
    ASSERT_TRUE(read.wait(5000));
    ASSERT_EQ(tileIDs(*controller), (QStringList{first, second}));

    disk->setVolumes({drivesVolume(first, QStringLiteral("Volume ção"))});
    disk->holdVolumes(true);
    controller->perform(CommandID::refresh);
    ASSERT_TRUE(read.wait(5000));
    EXPECT_TRUE(read.last().first().toBool());
    EXPECT_EQ(tileIDs(*controller), (QStringList{first, second}));
    EXPECT_EQ(controller->driveVolumes().size(), 2);
}

TEST_F(ExplorerDrivesSearchTest, aNewMountAppearsAsATileWithItsCapacity)
{
    auto controller = make(kComputerLocation);
    QSignalSpy capacities(controller.get(), &ExplorerWindowController::driveCapacityRead);
    ASSERT_TRUE(waitUntil([&] { return capacities.size() == 2; }));
    const QString added = bench.folder(QStringLiteral("Novo \xe2\x80\x94 disco"));
    disk->setVolumes({drivesVolume(first, QStringLiteral("Volume ção")),
                      drivesVolume(second, QStringLiteral("Volume dois")),
                      drivesVolume(added, QStringLiteral("Novo"))});
    disk->setCapacity(added, DriveCapacity::make(4096, 4000));
    // What a change of the mount table does.
    controller->updateDrives();
    ASSERT_TRUE(waitUntil([&] {
        return controller->drives()->readings().value(added) == DriveReading::known(*DriveCapacity::make(4096, 4000));
    }));
    EXPECT_EQ(tileIDs(*controller), (QStringList{first, second, added}));
    EXPECT_TRUE(controller->statusBar()->text().startsWith(u'3'));
}

TEST_F(ExplorerDrivesSearchTest, aTileOffersEjectByTheWindowsAnswerEvenOneThatComesWhileItsMenuIsOpen)
{
    eject->ejectable = {first};
    eject->hold(true);
    auto controller = make(kComputerLocation);
    QSignalSpy capacities(controller.get(), &ExplorerWindowController::driveCapacityRead);
    ASSERT_TRUE(waitUntil([&] { return capacities.size() == 2; }));
    const auto offers = [](QMenu* menu) { return menu->findChild<QAction*>(u"drivesMenuEject"_qs) != nullptr; };

    // Not known yet: the open menu gains Eject when the answer comes, before Properties.
    std::unique_ptr<QMenu> undecided(controller->drives()->menu(first));
    EXPECT_FALSE(offers(undecided.get()));
    eject->hold(false);
    ASSERT_TRUE(waitUntil([&] { return offers(undecided.get()); }));
    QStringList order;
    for (QAction* action : undecided->actions())
        order << action->objectName();
    EXPECT_EQ(order, (QStringList{u"drivesMenuOpen"_qs, u"drivesMenuEject"_qs, u"drivesMenuProperties"_qs}));

    // The tile's Eject is the window's: its rules run and it reports.
    QSignalSpy ejected(controller.get(), &ExplorerWindowController::ejectFinished);
    undecided->findChild<QAction*>(u"drivesMenuEject"_qs)->trigger();
    ASSERT_TRUE(ejected.wait(30'000));
    EXPECT_EQ(ejected[0][0].toString(), first);
}

TEST_F(ExplorerDrivesSearchTest, aSearchOnThisComputerSearchesEverythingAndHidesThePageUntilItIsLeft)
{
    const QString hit = bench.file(QStringLiteral("Volume ção/achado.txt"));
    script->hits = {hitAt(hit)};
    auto controller = make(kComputerLocation);
    QSignalSpy read(controller.get(), &ExplorerWindowController::drivesRead);
    ASSERT_TRUE(read.wait(5000));
    // The folder scope is chosen, but This computer has no folder to search.
    ASSERT_EQ(controller->searchField()->scope(), SearchScopeChoice::folder);
    QSignalSpy finished(controller->searchSession(), &SearchSession::finished);
    type(*controller, QStringLiteral("achado"));
    ASSERT_TRUE(finished.wait(5000));
    ASSERT_EQ(script->queries.size(), 1);
    EXPECT_TRUE(script->queries.first().scope.isWholeMac());
    ASSERT_TRUE(waitUntil([&] { return controller->list()->entries().size() == 1; }));
    EXPECT_TRUE(controller->drives()->view()->isHidden());
    EXPECT_FALSE(controller->list()->isHidden());

    controller->exitSearch();
    EXPECT_FALSE(controller->drives()->view()->isHidden());
    EXPECT_TRUE(controller->list()->isHidden());
    EXPECT_EQ(tileIDs(*controller), (QStringList{first, second}));
}

TEST_F(ExplorerDrivesSearchTest, theFolderScopeSearchesTheShownFolderAndBlankTextEndsTheSearch)
{
    const QString folder = bench.folder(QStringLiteral("Pasta"));
    script->waitsForStop = true;
    auto controller = make(folder);
    ASSERT_TRUE(waitUntil([&] { return controller->list()->hasLoaded(); }));
    QSignalSpy began(controller->searchSession(), &SearchSession::began);
    type(*controller, QStringLiteral("x"));
    ASSERT_TRUE(began.wait(5000));
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(script->mutex);
        return script->queries.size() == 1;
    }));
    EXPECT_EQ(script->queries.first().scope, explorer::SearchScope::folder(folder));
    EXPECT_TRUE(controller->list()->isSearching());

    // Spaces only: the search ends as a cleared field ends it.
    type(*controller, QStringLiteral("   "));
    EXPECT_TRUE(controller->searchStatus()->isHidden());
    EXPECT_EQ(controller->searchKind(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !controller->list()->isSearching(); }));
    EXPECT_EQ(controller->list()->currentFolder(), folder);
}

TEST_F(ExplorerDrivesSearchTest, cancelShowsOnlyWhileAScanRunsAndCancellingKeepsTheHits)
{
    const QString folder = bench.folder(QStringLiteral("Pasta"));
    const QString hit = bench.file(QStringLiteral("Pasta/um.txt"));
    script->hits = {hitAt(hit)};
    script->waitsForStop = true;
    for (const bool spotlight : {false, true}) {
        auto controller = make(folder, spotlight);
        ASSERT_TRUE(waitUntil([&] { return controller->list()->hasLoaded(); }));
        QSignalSpy began(controller->searchSession(), &SearchSession::began);
        SearchStatusView* status = controller->searchStatus();
        type(*controller, QStringLiteral("um"));
        // Before the engine is known there is nothing to cancel yet.
        EXPECT_TRUE(status->isRunning());
        EXPECT_FALSE(status->cancelButton()->isVisibleTo(status));
        ASSERT_TRUE(began.wait(5000));
        EXPECT_EQ(status->cancelButton()->isVisibleTo(status), !spotlight) << spotlight;
        ASSERT_TRUE(waitUntil([&] { return controller->list()->entries().size() == 1; }));
        if (spotlight)
            continue;

        controller->searchStatus()->cancelButton()->click();
        EXPECT_EQ(status->text(), L::string(QStringLiteral("explorer.search.cancelled")));
        EXPECT_FALSE(status->isRunning());
        EXPECT_FALSE(status->cancelButton()->isVisibleTo(status));
        EXPECT_TRUE(controller->list()->isSearching());
        EXPECT_EQ(controller->list()->entries().size(), 1) << "the hits stay";
        EXPECT_TRUE(controller->searchKind().has_value());
    }
}

TEST_F(ExplorerDrivesSearchTest, progressTextsNameTheFolderCutAndChangeOnlyWithNews)
{
    const QString folder = bench.folder(QStringLiteral("Pasta"));
    const QString longName = QStringLiteral("ção").repeated(20);
    explorer::SearchProgress inFolder;
    inFolder.scanned = 3;
    inFolder.currentPath = QStringLiteral("/a/") + longName + QStringLiteral("/item");
    script->progress = {inFolder};
    script->waitsForStop = true;
    auto controller = make(folder);
    ASSERT_TRUE(waitUntil([&] { return controller->list()->hasLoaded(); }));
    QSignalSpy progressed(controller->searchSession(), &SearchSession::progressed);
    type(*controller, QStringLiteral("y"));
    ASSERT_TRUE(progressed.wait(5000));
    const explorer::SearchEngineKind scan =
        explorer::SearchEngineKind::scan(explorer::ScanReason::spotlightUnavailable);
    const QString text = SearchStatusText::progress(scan, inFolder);
    EXPECT_EQ(controller->searchStatus()->text(), text);
    EXPECT_TRUE(text.contains(longName.left(SearchStatusText::folderNameLimit - 1) + QStringLiteral("…")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(longName));

    // The same folder and still no hit: the text stays; a hit rewrites it.
    controller->searchStatus()->show(QStringLiteral("marca"), true, true);
    explorer::SearchProgress same = inFolder;
    same.scanned = 9;
    Q_EMIT controller->searchSession()->progressed(same);
    EXPECT_EQ(controller->searchStatus()->text(), QStringLiteral("marca"));
    explorer::SearchProgress found = same;
    found.found = 1;
    Q_EMIT controller->searchSession()->progressed(found);
    EXPECT_EQ(controller->searchStatus()->text(), SearchStatusText::progress(scan, found));
}

TEST_F(ExplorerDrivesSearchTest, aSearchWithoutHitsSaysSoInTheListingAndLeavingRestoresTheFolderSort)
{
    const QString folder = bench.folder(QStringLiteral("Pasta"));
    bench.file(QStringLiteral("Pasta/b.txt"));
    bench.file(QStringLiteral("Pasta/a.txt"));
    auto controller = make(folder);
    ASSERT_TRUE(waitUntil([&] { return controller->list()->entries().size() == 2; }));
    const explorer::ListingSortOrder own = controller->currentSort();
    QSignalSpy finished(controller->searchSession(), &SearchSession::finished);
    type(*controller, QStringLiteral("nada"));
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(controller->list()->messageKey(), QStringLiteral("explorer.search.empty"));
    const explorer::SearchEngineKind scan =
        explorer::SearchEngineKind::scan(explorer::ScanReason::spotlightUnavailable);
    EXPECT_EQ(controller->searchStatus()->text(), SearchStatusText::finished(scan, SearchOutcome::completed(0)));

    // A sort chosen for the results goes when the search is left.
    controller->list()->sortBy(explorer::SortField::size);
    ASSERT_NE(controller->list()->sort(), own);
    controller->searchStatus()->exitButton()->click();
    EXPECT_EQ(controller->list()->sort(), own);
    EXPECT_FALSE(controller->searchField()->isExpanded());
    EXPECT_TRUE(controller->searchStatus()->isHidden());
    ASSERT_TRUE(
        waitUntil([&] { return !controller->list()->isSearching() && controller->list()->entries().size() == 2; }));
}

TEST_F(ExplorerDrivesSearchTest, revealingAHitShowsItSelectedInItsFolder)
{
    const QString folder = bench.folder(QStringLiteral("Pasta"));
    const QString inner = bench.folder(QStringLiteral("Pasta/funda ção"));
    const QString hit = bench.file(QStringLiteral("Pasta/funda ção/alvo\nlinha.txt"));
    bench.file(QStringLiteral("Pasta/funda ção/outro.txt"));
    script->hits = {hitAt(hit)};
    auto controller = make(folder);
    ASSERT_TRUE(waitUntil([&] { return controller->list()->hasLoaded(); }));
    QSignalSpy finished(controller->searchSession(), &SearchSession::finished);
    type(*controller, QStringLiteral("alvo"));
    ASSERT_TRUE(finished.wait(5000));
    ASSERT_TRUE(waitUntil([&] { return controller->list()->entries().size() == 1; }));
    Q_EMIT controller->list()->revealResultRequested(controller->list()->entries().first());
    ASSERT_TRUE(waitUntil([&] {
        return controller->list()->currentFolder() == inner && controller->list()->entries().size() == 2
               && controller->list()->selectedPaths() == QStringList{hit};
    }));
    EXPECT_EQ(controller->currentFolder(), inner);
    EXPECT_FALSE(controller->list()->isSearching());
    EXPECT_TRUE(controller->searchStatus()->isHidden());
    EXPECT_EQ(controller->searchKind(), std::nullopt);
}

TEST_F(ExplorerDrivesSearchTest, theStatusLineTakesTheWindowsTextLocale)
{
    const std::optional<QString> before = L::preferredLanguage();
    L::setPreferredLanguage(QStringLiteral("pt-BR"));
    auto controller = make(kComputerLocation);
    QSignalSpy read(controller.get(), &ExplorerWindowController::drivesRead);
    ASSERT_TRUE(read.wait(5000));
    EXPECT_EQ(ExplorerWindowController::textLocale(), QLocale(QStringLiteral("pt-BR")));
    EXPECT_EQ(controller->statusBar()->locale(), QLocale(QStringLiteral("pt-BR")));
    EXPECT_EQ(controller->drives()->locale(), QLocale(QStringLiteral("pt-BR")));
    L::setPreferredLanguage(before);
}

}  // namespace
}  // namespace qv::explorerapp::test
