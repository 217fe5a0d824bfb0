#include <QPromise>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Common/WaitUntil.h"
#include "ExplorerApp/PreviewPaneController.h"
#include "ExplorerApp/PreviewView.h"
#include "ExplorerCore/FakeFileSystem.h"
#include "ExplorerCore/FileMetadata.h"
#include "ManualRevealScheduler.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"

namespace {

using namespace std::chrono_literals;
using qv::explorer::CommandID;
using qv::explorer::ContentClass;
using qv::explorer::FileEntry;
using qv::explorer::Metadata;
using qv::explorerapp::PreviewPaneController;
using qv::explorerapp::PreviewView;

FileEntry
item(const QString& path, std::optional<QString> type = QStringLiteral("text/plain"), bool folder = false,
     std::optional<qv::WallClock::time_point> modified = qv::WallClock::time_point(std::chrono::hours(500000)))
{
    FileEntry entry;
    entry.id = path;
    entry.name = path.section(u'/', -1);
    entry.isDirectory = folder;
    entry.contentType = folder ? std::nullopt : std::move(type);
    entry.modified = modified;
    entry.size = folder ? std::nullopt : std::optional<qint64>(12);
    return entry;
}

/// A metadata read the test finishes by hand.
struct PendingRead {
    QString path;
    std::shared_ptr<QPromise<Metadata>> promise;
    void finish(const Metadata& metadata)
    {
        promise->addResult(metadata);
        promise->finish();
    }
};

class PreviewPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_language = qv::L::preferredLanguage();
        qv::L::setPreferredLanguage(QStringLiteral("en"));
        fs->add(QStringLiteral("/docs"), true);
        for (const char* name : {"/docs/a.txt", "/docs/b.txt", "/docs/c.png", "/docs/d.png"})
            fs->setText(QStringLiteral("text"), QString::fromLatin1(name));
    }
    void TearDown() override { qv::L::setPreferredLanguage(m_language); }

    std::unique_ptr<PreviewPaneController> makePane(bool viewsCanBeMade = true)
    {
        PreviewPaneController::Services services;
        services.fs = fs;
        services.schedule = timers.scheduler();
        services.readMetadata = [this](const QString& path, ContentClass) {
            auto promise = std::make_shared<QPromise<Metadata>>();
            promise->start();
            reads.append({path, promise});
            return qv::IoJob<Metadata>(promise->future(), std::stop_source());
        };
        if (!viewsCanBeMade)
            services.makePreviewView = [](QWidget*) -> PreviewView* { return nullptr; };
        auto pane = std::make_unique<PreviewPaneController>(std::move(services));
        pane->resize(300, 600);
        return pane;
    }

    std::shared_ptr<qv::explorer::FakeFileSystem> fs = std::make_shared<qv::explorer::FakeFileSystem>();
    qv::explorerapp::test::ManualRevealScheduler timers;
    QList<PendingRead> reads;

private:
    std::optional<QString> m_language;
};

TEST_F(PreviewPane, NothingOrSeveralSelectedShowTheirTextsWithoutInfoOrView)
{
    auto pane = makePane();
    pane->setShowsDetails(true);
    EXPECT_EQ(pane->placeholderText(), qv::L::string(QStringLiteral("explorer.preview.empty")));

    pane->showSelection({item("/docs/a.txt")}, true);
    timers.advance(150ms);
    ASSERT_NE(pane->previewView(), nullptr);

    pane->showSelection({item("/docs/a.txt"), item("/docs/b.txt"), item("/docs/c.png")}, true);
    EXPECT_EQ(pane->placeholderText(), QStringLiteral("3 items selected"));
    EXPECT_TRUE(pane->isPlaceholderShown());
    EXPECT_FALSE(pane->isInfoShown());
    EXPECT_EQ(pane->previewView(), nullptr);
    EXPECT_FALSE(pane->shownURL());

    pane->showSelection({}, true);
    EXPECT_EQ(pane->placeholderText(), QStringLiteral("No Selection"));
    EXPECT_TRUE(pane->isPlaceholderShown());
    EXPECT_FALSE(pane->isInfoShown());
}

TEST_F(PreviewPane, OneItemShowsItsRowsAtOnceAndItsPreviewAfterTheWait)
{
    auto pane = makePane();
    pane->setShowsDetails(true);
    const FileEntry a = item("/docs/a.txt");
    pane->showSelection({a}, true);

    EXPECT_TRUE(pane->isInfoShown());
    EXPECT_FALSE(pane->isPlaceholderShown());
    EXPECT_EQ(pane->nameText(), QStringLiteral("a.txt"));
    const auto rows = pane->rowTexts();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].first, QStringLiteral("Kind"));
    EXPECT_EQ(rows[1], qMakePair(QStringLiteral("Where"), QStringLiteral("/docs")));
    EXPECT_EQ(rows[2].first, QStringLiteral("Modified"));
    EXPECT_EQ(pane->previewView(), nullptr);

    timers.advance(149ms);
    EXPECT_FALSE(pane->shownURL());
    EXPECT_TRUE(pane->isWaiting());
    timers.advance(1ms);
    EXPECT_EQ(pane->shownURL(), QStringLiteral("/docs/a.txt"));
    ASSERT_NE(pane->previewView(), nullptr);
    EXPECT_EQ(pane->previewView()->previewItem(), QStringLiteral("/docs/a.txt"));
}

TEST_F(PreviewPane, ASecondSelectionWithinTheWaitPreviewsOnlyTheSecondItem)
{
    auto pane = makePane();
    pane->showSelection({item("/docs/a.txt")}, true);
    timers.advance(100ms);
    pane->showSelection({item("/docs/b.txt")}, true);
    EXPECT_EQ(pane->nameText(), QStringLiteral("b.txt"));
    timers.advance(100ms);
    EXPECT_FALSE(pane->shownURL()) << "the first item's wait ended without presenting";
    EXPECT_EQ(pane->previewView(), nullptr);
    timers.advance(50ms);
    EXPECT_EQ(pane->shownURL(), QStringLiteral("/docs/b.txt"));
    EXPECT_EQ(pane->previewView()->previewItem(), QStringLiteral("/docs/b.txt"));

    // One view serves successive single selections.
    PreviewView* view = pane->previewView();
    pane->showSelection({item("/docs/a.txt")}, true);
    timers.advance(150ms);
    EXPECT_EQ(pane->previewView(), view);
    EXPECT_EQ(view->previewItem(), QStringLiteral("/docs/a.txt"));
}

TEST_F(PreviewPane, LongNamesAreCutWithAnEllipsisAndTheWholeNameIsTheToolTip)
{
    auto pane = makePane();
    const QString name = QString(200, u'é') + QStringLiteral("\n.txt");
    pane->showSelection({item(QStringLiteral("/docs/") + name)}, true);
    EXPECT_EQ(pane->nameText(), QString(119, u'é') + QStringLiteral("…"));
    EXPECT_EQ(pane->nameToolTip(), name);

    // A name that is not UTF-8 shows its stray byte as a replacement character.
    pane->showSelection({item(qv::FileNameCodec::decode("/docs/caf\xe9.txt"))}, true);
    EXPECT_EQ(pane->nameText(), QStringLiteral("caf\uFFFD.txt"));
}

TEST_F(PreviewPane, TheSameEntryChangesNothingAndChangedAttributesRefreshOnlyTheRows)
{
    auto pane = makePane();
    pane->setShowsDetails(true);
    FileEntry c = item("/docs/c.png", QStringLiteral("image/png"));
    pane->showSelection({c}, true);
    timers.advance(150ms);
    ASSERT_EQ(reads.size(), 1);
    Metadata metadata;
    metadata[QString::fromLatin1(qv::explorer::MetadataKey::pixelWidth)] = 640.0;
    metadata[QString::fromLatin1(qv::explorer::MetadataKey::pixelHeight)] = 480.0;
    reads[0].finish(metadata);
    ASSERT_TRUE(qv::test::waitUntil([&] { return pane->rowTexts().size() > 3; }));
    QWidget* firstRow = pane->findChild<QWidget*>(QStringLiteral("explorer.preview.row"));
    PreviewView* view = pane->previewView();

    pane->showSelection({c}, true);
    EXPECT_FALSE(pane->isWaiting());
    EXPECT_EQ(pane->findChild<QWidget*>(QStringLiteral("explorer.preview.row")), firstRow) << "rows were rebuilt";
    EXPECT_EQ(reads.size(), 1);

    c.modified = qv::WallClock::time_point(std::chrono::hours(600000));
    const auto before = pane->rowTexts();
    pane->showSelection({c}, true);
    const auto after = pane->rowTexts();
    ASSERT_EQ(after.size(), before.size()) << "the metadata rows stay";
    EXPECT_NE(after[2].second, before[2].second) << "the date row is new";
    EXPECT_EQ(after.mid(3), before.mid(3));
    EXPECT_FALSE(pane->isWaiting()) << "the preview is not loaded again";
    EXPECT_EQ(pane->previewView(), view);
    EXPECT_EQ(reads.size(), 1);
}

TEST_F(PreviewPane, FoldersGetNoMetadataRowsAndItemsWithoutADateNoDateRow)
{
    auto pane = makePane();
    pane->setShowsDetails(true);
    pane->showSelection({item("/docs", std::nullopt, true)}, true);
    timers.advance(150ms);
    EXPECT_EQ(pane->shownURL(), QStringLiteral("/docs")) << "a folder is previewed";
    EXPECT_EQ(pane->metadataReads(), 0);
    ASSERT_EQ(pane->rowTexts().size(), 3);
    EXPECT_EQ(pane->rowTexts()[0].second, qv::L::string(QStringLiteral("explorer.kind.folder")));

    pane->showSelection({item("/docs/a.txt", QStringLiteral("application/octet-stream"), false, std::nullopt)}, true);
    timers.advance(150ms);
    EXPECT_EQ(pane->metadataReads(), 0) << "nothing is read for an item of no known class";
    EXPECT_EQ(pane->rowTexts().size(), 2);
}

TEST_F(PreviewPane, TurningDetailsOnReadsMetadataOnlyWhileAnItemIsPreviewed)
{
    auto pane = makePane();
    pane->showSelection({item("/docs/c.png", QStringLiteral("image/png"))}, true);
    EXPECT_FALSE(pane->isInfoShown());
    timers.advance(150ms);
    EXPECT_EQ(pane->metadataReads(), 0);
    pane->setShowsDetails(true);
    EXPECT_TRUE(pane->isInfoShown());
    EXPECT_EQ(pane->metadataReads(), 1);

    pane->setShowsDetails(false);
    pane->showSelection({}, true);
    pane->showSelection({item("/docs/d.png", QStringLiteral("image/png"))}, true);
    pane->setShowsDetails(true);
    EXPECT_EQ(pane->metadataReads(), 1) << "nothing was previewed yet";
    timers.advance(150ms);
    EXPECT_EQ(pane->metadataReads(), 2);
}

TEST_F(PreviewPane, ALateMetadataReadLeavesTheNextItemsRowsAlone)
{
    auto pane = makePane();
    pane->setShowsDetails(true);
    pane->showSelection({item("/docs/c.png", QStringLiteral("image/png"))}, true);
    timers.advance(150ms);
    pane->showSelection({item("/docs/d.png", QStringLiteral("image/png"))}, true);
    timers.advance(150ms);
    ASSERT_EQ(reads.size(), 2);

    Metadata late;
    late[QString::fromLatin1(qv::explorer::MetadataKey::pixelWidth)] = 10.0;
    late[QString::fromLatin1(qv::explorer::MetadataKey::pixelHeight)] = 20.0;
    reads[0].finish(late);
    Metadata current;
    current[QString::fromLatin1(qv::explorer::MetadataKey::pixelWidth)] = 30.0;
    current[QString::fromLatin1(qv::explorer::MetadataKey::pixelHeight)] = 40.0;
    reads[1].finish(current);
    ASSERT_TRUE(qv::test::waitUntil([&] { return pane->rowTexts().size() > 3; }));
    QCoreApplication::processEvents();
    const auto rows = pane->rowTexts();
    EXPECT_TRUE(rows.contains(qMakePair(QStringLiteral("Dimensions"), QStringLiteral("30 × 40"))));
    EXPECT_FALSE(rows.contains(qMakePair(QStringLiteral("Dimensions"), QStringLiteral("10 × 20"))));
}

TEST_F(PreviewPane, HidingThePaneMidWaitCancelsTheWait)
{
    auto pane = makePane();
    const FileEntry a = item("/docs/a.txt");
    pane->showSelection({a}, true);
    timers.advance(100ms);
    pane->showSelection({a}, false);
    timers.advance(200ms);
    EXPECT_FALSE(pane->shownURL());
    EXPECT_EQ(pane->previewView(), nullptr);
    EXPECT_FALSE(pane->isInfoShown());

    pane->showSelection({a}, true);
    timers.advance(149ms);
    EXPECT_FALSE(pane->shownURL()) << "showing the pane again starts a new wait";
    timers.advance(1ms);
    EXPECT_EQ(pane->shownURL(), QStringLiteral("/docs/a.txt"));
}

TEST_F(PreviewPane, ALanguageChangeRelabelsEverythingButTheMetadataValues)
{
    auto pane = makePane();
    pane->setShowsDetails(true);
    pane->showSelection({item("/docs/a.txt"), item("/docs/b.txt")}, true);
    qv::L::setPreferredLanguage(QStringLiteral("pt-BR"));
    pane->applyLanguage();
    EXPECT_EQ(pane->placeholderText(), QStringLiteral("2 itens selecionados"));
    qv::L::setPreferredLanguage(QStringLiteral("en"));

    pane->showSelection({item("/docs/c.png", QStringLiteral("image/png"))}, true);
    timers.advance(150ms);
    Metadata metadata;
    metadata[QString::fromLatin1(qv::explorer::MetadataKey::orientation)] = 0.0;
    metadata[QString::fromLatin1(qv::explorer::MetadataKey::pixelWidth)] = 1200.0;
    metadata[QString::fromLatin1(qv::explorer::MetadataKey::pixelHeight)] = 900.0;
    reads[0].finish(metadata);
    ASSERT_TRUE(qv::test::waitUntil([&] { return pane->rowTexts().size() > 3; }));
    const auto english = pane->rowTexts();

    qv::L::setPreferredLanguage(QStringLiteral("pt-BR"));
    pane->applyLanguage();
    const auto portuguese = pane->rowTexts();
    ASSERT_EQ(portuguese.size(), english.size());
    EXPECT_EQ(portuguese[0].first, QStringLiteral("Tipo"));
    EXPECT_EQ(portuguese[1].first, QStringLiteral("Local"));
    EXPECT_EQ(portuguese[2].first, QStringLiteral("Modificado"));
    EXPECT_NE(portuguese[2].second, english[2].second) << "the date is written again in the new language";
    for (qsizetype i = 3; i < english.size(); ++i) {
        EXPECT_NE(portuguese[i].first, english[i].first);
        EXPECT_EQ(portuguese[i].second, english[i].second) << "metadata values stay as they were made";
    }
    EXPECT_EQ(pane->propertiesButton()->text(), QStringLiteral("Propriedades"));
    EXPECT_EQ(pane->shareButton()->text(), QStringLiteral("Compartilhar"));
}

TEST_F(PreviewPane, TheButtonsAskTheOwnerWithTheirAnchor)
{
    auto pane = makePane();
    pane->setShowsDetails(true);
    pane->showSelection({item("/docs/a.txt")}, true);
    QSignalSpy asked(pane.get(), &PreviewPaneController::commandRequested);
    pane->propertiesButton()->click();
    pane->shareButton()->click();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0][0].value<CommandID>(), CommandID::properties);
    EXPECT_EQ(asked[1][0].value<CommandID>(), CommandID::share);
    EXPECT_EQ(asked[1][1].toRect(), pane->shareButton()->rect());
    EXPECT_EQ(asked[1][2].value<QWidget*>(), pane->shareButton());
}

TEST_F(PreviewPane, WithoutAPreviewViewTheUnavailableTextShowsAboveTheInfo)
{
    auto pane = makePane(false);
    pane->setShowsDetails(true);
    pane->showSelection({item("/docs/a.txt")}, true);
    timers.advance(150ms);
    EXPECT_TRUE(pane->isPlaceholderShown());
    EXPECT_EQ(pane->placeholderText(), QStringLiteral("No preview available"));
    EXPECT_TRUE(pane->isInfoShown());
    EXPECT_FALSE(pane->shownURL());
}

}  // namespace
