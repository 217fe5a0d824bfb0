#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QSignalSpy>
#include <QTimeZone>

#include "ClipboardModuleFixture.h"
#include "ClipboardX11/ClipboardPanel.h"
#include "Common/LogCapture.h"
#include "QuorvelleCore/Foundation/ByteCount.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/ScreenLockObserver.h"

namespace qv::clipboard {
namespace {

using test::ModuleFixture;
using test::textOf;
using test::waitFor;

class ClipboardModuleTest : public ::testing::Test, public ModuleFixture {
protected:
    void SetUp() override { L::setPreferredLanguage(QStringLiteral("en")); }

    // The offscreen platform says it cannot raise windows.
    qv::test::LogCapture platformNotes;
};

TEST_F(ClipboardModuleTest, withNothingStoredTheClaimIsControlOptionVAndThePanelOpensAtThePointer)
{
    build();
    const QList<HotkeyClaim> claims = module->hotkeys();
    ASSERT_EQ(claims.size(), 1);
    EXPECT_EQ(claims[0].ownerID, QStringLiteral("clipboard"));
    EXPECT_EQ(claims[0].actionID, QStringLiteral("open"));
    EXPECT_EQ(claims[0].binding, ClipboardSettings::defaultHotkey());
    EXPECT_EQ(claims[0].titleKey, QStringLiteral("clipboard.hotkey.open"));
    EXPECT_EQ(module->displayNameKey(), QStringLiteral("module.clipboard.name"));
    EXPECT_EQ(module->symbolName(), QStringLiteral("doc.on.clipboard"));

    ASSERT_TRUE(module->start());
    copyText(QStringLiteral("alpha"));
    pressHotkey();
    ASSERT_NE(module->panel(), nullptr);
    EXPECT_TRUE(module->panel()->isVisible());
    EXPECT_EQ(module->panel()->topLeft(), pointer) << "no position is remembered yet";
    EXPECT_TRUE(module->panel()->remembersPosition());
    ASSERT_EQ(module->panel()->listedItems().size(), 1);

    // A move is remembered, since the panel opens where it was left by default.
    Q_EMIT module->panel()->moved(QPointF(300, 700));
    EXPECT_EQ(settings().load(ClipboardSettings::key(), ClipboardSettings{}).panelOrigin, QPointF(300, 700));
}

TEST_F(ClipboardModuleTest, startAndStopAreIdempotentAndStoppingDropsTheHistoryPanelAndReader)
{
    build();
    pressHotkey();
    EXPECT_EQ(module->panel(), nullptr) << "the hot key before start does nothing";

    ASSERT_TRUE(module->start());
    const ClipboardStore* store = module->store();
    ASSERT_TRUE(module->start());
    EXPECT_EQ(module->store(), store);
    EXPECT_EQ(readersStarted, 1);
    EXPECT_EQ(lastByteCap, module->store()->effectiveBudget() + 1);

    copyText(QStringLiteral("alpha"));
    pressHotkey();
    ASSERT_NE(module->panel(), nullptr);
    module->stop();
    EXPECT_FALSE(module->isRunning());
    EXPECT_EQ(module->store(), nullptr);
    EXPECT_EQ(module->panel(), nullptr);
    EXPECT_TRUE(liveReader.expired()) << "no reader is left while stopped";
    module->stop();
    pressHotkey();
    EXPECT_EQ(module->panel(), nullptr) << "the hot key after stop does nothing";

    ASSERT_TRUE(module->start());
    EXPECT_TRUE(module->store()->items().isEmpty()) << "a new start begins with an empty history";
    EXPECT_EQ(readersStarted, 2);
}

// A reader that cannot start (a server too busy to answer at login) is tried again while the module runs, and the
// history starts once one does; stopping ends the tries.
TEST_F(ClipboardModuleTest, aReaderThatCouldNotStartIsTriedAgainWhileRunning)
{
    build();
    failingReaderStarts = 2;
    {
        qv::test::LogCapture log;
        ASSERT_TRUE(module->start());
        ASSERT_TRUE(waitFor([&] { return readersStarted == 3; }));
        EXPECT_EQ(log.messages(QStringLiteral("app.quorvelle.clipboard")).size(), 2)
            << "one warning at the start, one note when reading begins";
    }
    copyText(QStringLiteral("after the retry"));
    ASSERT_EQ(module->store()->items().size(), 1);
    EXPECT_EQ(readersStarted, 3) << "a running reader is not started again";

    module->stop();
    failingReaderStarts = 1;
    {
        qv::test::LogCapture log;
        ASSERT_TRUE(module->start());
        EXPECT_EQ(readersStarted, 4);
        module->stop();
    }
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(readersStarted, 4) << "a stopped module tries no more";
}

TEST_F(ClipboardModuleTest, theHotKeyClosesAVisiblePanelAndReopensTheSamePanel)
{
    build();
    ASSERT_TRUE(module->start());
    pressHotkey();
    ClipboardPanel* panel = module->panel();
    ASSERT_TRUE(panel && panel->isVisible());
    pressHotkey();
    EXPECT_FALSE(panel->isVisible());
    pressHotkey();
    EXPECT_EQ(module->panel(), panel);
    EXPECT_TRUE(panel->isVisible());
    // The combination pressed while the panel holds the keyboard takes the same path.
    Q_EMIT panel->hotkeyPressed();
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(ClipboardModuleTest, setHotkeySavesOnlyANewBindingForOpen)
{
    build();
    const HotkeyBinding other{KeyCode::c, ModifierCombo{ModifierCombo::control, ModifierCombo::shift}};
    struct Case {
        const char* name;
        HotkeyBinding binding;
        QString action;
        int saves;
        HotkeyBinding after;
    };
    const std::vector<Case> cases{
        {"unchanged binding", ClipboardSettings::defaultHotkey(), QStringLiteral("open"), 0,
         ClipboardSettings::defaultHotkey()},
        {"another action", other, QStringLiteral("close"), 0, ClipboardSettings::defaultHotkey()},
        {"new binding", other, QStringLiteral("open"), 1, other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = saves;
        module->setHotkey(c.binding, c.action);
        EXPECT_EQ(saves - before, c.saves);
        EXPECT_EQ(module->hotkeys().value(0).binding, c.after) << "read at once, as the coordinator does";
    }
}

TEST_F(ClipboardModuleTest, choosingWithoutTrustCopiesBeepsLogsOnceAndCounts)
{
    build();
    keystroke->accepts = false;
    ASSERT_TRUE(module->start());
    copyText(QStringLiteral("alpha"));
    pressHotkey();
    const ClipboardItem item = module->store()->items().constFirst();
    qv::test::LogCapture log;
    log.clear();
    Q_EMIT module->panel()->chosen(item, false);
    ASSERT_EQ(writer->writes.size(), 1);
    EXPECT_EQ(writer->writes[0].first.contentKey(), item.contentKey());
    EXPECT_EQ(keystroke->sends, 1);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(module->pasteFailureCount(), 1);
    EXPECT_EQ(log.messages(QStringLiteral("app.quorvelle.clipboard")),
              QStringList{QStringLiteral("⌘V sintético não enviado: Acessibilidade não concedida. O item foi "
                                         "copiado; colar manualmente.")});
}

TEST_F(ClipboardModuleTest, eachActionWritesWithItsModeAndPlainTextFlag)
{
    const ClipboardItem image = itemOf(payload::Image{QByteArray("\x89PNG\r\n\x1a\n", 8), {2, 2}});
    const ClipboardItem rich = itemOf(payload::RichText{QByteArray("{\\rtf1 a}"), QStringLiteral("a")});
    const ClipboardItem text = itemOf(payload::Text{QStringLiteral("t")});
    struct Case {
        const char* name;
        ItemAction chooseAction;
        ClipboardItem item;
        bool askedPlain;
        bool plain;
        int keystrokes;
    };
    const std::vector<Case> cases{
        {"paste", ItemAction::pasteImmediately, text, false, false, 1},
        {"paste as plain text from the panel", ItemAction::pasteImmediately, rich, true, true, 1},
        {"copy only", ItemAction::copyOnly, rich, false, false, 0},
        {"plain text of rich text", ItemAction::copyPlainText, rich, false, true, 0},
        {"an image stays an image", ItemAction::copyPlainText, image, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        ClipboardSettings s;
        s.chooseAction = c.chooseAction;
        ASSERT_TRUE(settings().save(s, ClipboardSettings::key()));
        build();
        ASSERT_TRUE(module->start());
        pressHotkey();
        Q_EMIT module->panel()->chosen(c.item, c.askedPlain);
        ASSERT_EQ(writer->writes.size(), 1);
        EXPECT_EQ(writer->writes[0].second, c.plain);
        EXPECT_EQ(keystroke->sends, c.keystrokes);
        EXPECT_EQ(beeps, 0);
    }
}

TEST_F(ClipboardModuleTest, aSingleClickCopiesAndSeveralItemsMergeOrBeep)
{
    build();
    ASSERT_TRUE(module->start());
    pressHotkey();
    ClipboardPanel* panel = module->panel();
    const ClipboardItem a = itemOf(payload::Text{QStringLiteral("a")});
    const ClipboardItem b = itemOf(payload::Text{QStringLiteral("b")});
    const ClipboardItem image = itemOf(payload::Image{QByteArray("\x89PNG\r\n\x1a\n", 8), {2, 2}});

    Q_EMIT panel->singleClicked(a);
    ASSERT_EQ(writer->writes.size(), 1);
    EXPECT_EQ(keystroke->sends, 0) << "a single click copies by default";

    Q_EMIT panel->chosenMany({image, a}, false);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(writer->writes.size(), 1) << "items that cannot merge change nothing";
    Q_EMIT panel->copyRequested({a, image});
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(writer->writes.size(), 1);

    Q_EMIT panel->chosenMany({a, b}, false);
    ASSERT_EQ(writer->writes.size(), 2);
    EXPECT_EQ(textOf(writer->writes[1].first), QStringLiteral("a\nb"));
    EXPECT_EQ(keystroke->sends, 1);
    Q_EMIT panel->copyRequested({b});
    ASSERT_EQ(writer->writes.size(), 3);
    EXPECT_EQ(keystroke->sends, 1) << "copy never pastes";
}

// A choice pastes a moment later; showing the panel again before then calls that paste off, since the panel's
// keyboard grab would take its keys. Hiding the panel calls nothing off.
TEST_F(ClipboardModuleTest, showingThePanelCallsOffAPasteStillWaiting)
{
    build();
    ASSERT_TRUE(module->start());
    copyText(QStringLiteral("alpha"));
    pressHotkey();
    EXPECT_EQ(keystroke->callOffs, 1);
    Q_EMIT module->panel()->chosen(module->store()->items().constFirst(), false);
    EXPECT_EQ(keystroke->sends, 1);
    module->panel()->dismiss();
    EXPECT_EQ(keystroke->callOffs, 1);
    pressHotkey();
    EXPECT_EQ(keystroke->callOffs, 2);
    pressHotkey();
    EXPECT_EQ(keystroke->callOffs, 2) << "the hot key on a shown panel closes it";
}

TEST_F(ClipboardModuleTest, theModulesOwnCopyIsNotCapturedAgain)
{
    build();
    ASSERT_TRUE(module->start());
    copyText(QStringLiteral("alpha"));
    copyText(QStringLiteral("beta"));
    pressHotkey();
    Q_EMIT module->panel()->chosen(module->store()->items().last(), false);
    // The writer's change reaches the reader like any other; a later copy still arrives.
    copyText(QStringLiteral("gamma"));
    QStringList texts;
    for (const ClipboardItem& item : module->store()->items())
        texts.append(textOf(item));
    EXPECT_EQ(texts, (QStringList{QStringLiteral("gamma"), QStringLiteral("beta"), QStringLiteral("alpha")}));
}

TEST_F(ClipboardModuleTest, panelMovesAndResetsSaveOnlyWhatChanged)
{
    struct Case {
        const char* name;
        PanelOpening opening;
        std::optional<QPointF> stored;
        std::function<void(ClipboardPanel&)> act;
        int saves;
        std::optional<QPointF> after;
    };
    const QPointF p(300, 700);
    const std::vector<Case> cases{
        {"move at the cursor", PanelOpening::atCursor, std::nullopt, [p](auto& panel) { Q_EMIT panel.moved(p); }, 0,
         std::nullopt},
        {"move remembered", PanelOpening::lastPosition, std::nullopt, [p](auto& panel) { Q_EMIT panel.moved(p); }, 1,
         p},
        {"same point again", PanelOpening::lastPosition, p, [p](auto& panel) { Q_EMIT panel.moved(p); }, 0, p},
        {"reset without a position", PanelOpening::lastPosition, std::nullopt,
         [](auto& panel) { Q_EMIT panel.resetPositionRequested(); }, 0, std::nullopt},
        {"reset with a position", PanelOpening::lastPosition, p,
         [](auto& panel) { Q_EMIT panel.resetPositionRequested(); }, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        ClipboardSettings s;
        s.panelOpening = c.opening;
        s.panelOrigin = c.stored;
        ASSERT_TRUE(settings().save(s, ClipboardSettings::key()));
        build();
        ASSERT_TRUE(module->start());
        pressHotkey();
        const int before = saves;
        c.act(*module->panel());
        EXPECT_EQ(saves - before, c.saves);
        EXPECT_EQ(module->preferences().panelOrigin, c.after);
    }
}

TEST_F(ClipboardModuleTest, aRemovedPositionIsForgottenByThePanel)
{
    ClipboardSettings s;
    s.panelOrigin = QPointF(400, 600);
    ASSERT_TRUE(settings().save(s, ClipboardSettings::key()));
    build();
    ASSERT_TRUE(module->start());
    pressHotkey();
    EXPECT_EQ(module->panel()->topLeft(), QPointF(400, 600)) << "opens where it was left";
    Q_EMIT module->panel()->moved(QPointF(500, 650));
    pressHotkey();
    pressHotkey();
    EXPECT_EQ(module->panel()->topLeft(), QPointF(500, 650));
    Q_EMIT module->panel()->resetPositionRequested();
    pressHotkey();
    pressHotkey();
    EXPECT_EQ(module->panel()->topLeft(), pointer);
}

TEST_F(ClipboardModuleTest, settingsChangesReachTheStoreAndTheOpenPanelAsTheyShould)
{
    build();
    ASSERT_TRUE(module->start());
    copyText(QStringLiteral("alpha"));
    copyText(QStringLiteral("beta"));
    pressHotkey();
    ClipboardPanel* panel = module->panel();

    ClipboardSettings s = module->preferences();
    s.chooseAction = ItemAction::copyOnly;
    s.panelOpening = PanelOpening::atCursor;
    s.dragImageFormat = DragImageFormat::jpeg;
    ASSERT_TRUE(settings().save(s, ClipboardSettings::key()));
    EXPECT_FALSE(panel->pastesOnChoose()) << "the choose action reaches an open panel at once";
    EXPECT_TRUE(panel->remembersPosition()) << "the opening waits for the next showing";
    EXPECT_EQ(panel->dragImageFormat(), DragImageFormat::png);
    pressHotkey();
    pressHotkey();
    EXPECT_FALSE(panel->remembersPosition());
    EXPECT_EQ(panel->dragImageFormat(), DragImageFormat::jpeg);

    // Past the retention period only a real change prunes; a move of the origin does not.
    s.retention = RetentionPolicy::fiveMinutes;
    s.panelOpening = PanelOpening::lastPosition;
    ASSERT_TRUE(settings().save(s, ClipboardSettings::key()));
    ASSERT_EQ(module->store()->items().size(), 2);
    now = now.addSecs(600);
    s.panelOrigin = QPointF(10, 500);
    ASSERT_TRUE(settings().save(s, ClipboardSettings::key()));
    EXPECT_EQ(module->store()->items().size(), 2) << "a position-only change does not prune";
    s.budget.absoluteCapBytes = 40 * 1048576;
    ASSERT_TRUE(settings().save(s, ClipboardSettings::key()));
    EXPECT_TRUE(module->store()->items().isEmpty());
    EXPECT_TRUE(panel->listedItems().isEmpty()) << "the visible panel is reloaded";
}

TEST_F(ClipboardModuleTest, itemsAgingOutOfAnOpenPanelGoWithinOnePoll)
{
    ClipboardSettings s;
    s.retention = RetentionPolicy::fiveMinutes;
    ASSERT_TRUE(settings().save(s, ClipboardSettings::key()));
    build();
    ASSERT_TRUE(module->start());
    copyText(QStringLiteral("alpha"));
    pressHotkey();
    ASSERT_EQ(module->panel()->listedItems().size(), 1);
    now = now.addSecs(301);
    QSignalSpy changed(module.get(), &ClipboardModule::historyChanged);
    ASSERT_TRUE(waitFor([&] { return !changed.isEmpty(); }));
    EXPECT_TRUE(module->panel()->listedItems().isEmpty());
}

TEST_F(ClipboardModuleTest, screenLockClearsOnlyWhenAskedAndFollowsTheToggle)
{
    build();
    ASSERT_TRUE(module->start());
    EXPECT_EQ(module->screenLockObserver(), nullptr);
    ClipboardSettings s = module->preferences();
    s.clearsOnScreenLock = true;
    ASSERT_TRUE(settings().save(s, ClipboardSettings::key()));
    ASSERT_NE(module->screenLockObserver(), nullptr) << "turned on while running";

    copyText(QStringLiteral("alpha"));
    copyText(QStringLiteral("beta"));
    pressHotkey();
    Q_EMIT module->panel()->togglePinRequested(module->store()->items().constFirst().id());
    ASSERT_TRUE(module->store()->items().constFirst().isPinned());
    Q_EMIT module->screenLockObserver()->locked();
    EXPECT_TRUE(module->store()->items().isEmpty()) << "pinned items too";
    EXPECT_FALSE(module->panel()->isVisible());

    s.clearsOnScreenLock = false;
    ASSERT_TRUE(settings().save(s, ClipboardSettings::key()));
    EXPECT_EQ(module->screenLockObserver(), nullptr);
    module->stop();
    s.clearsOnScreenLock = true;
    ASSERT_TRUE(settings().save(s, ClipboardSettings::key()));
    EXPECT_EQ(module->screenLockObserver(), nullptr) << "only while running";
}

TEST_F(ClipboardModuleTest, pinningRemovingAndRevealingGoThroughTheModule)
{
    build();
    ASSERT_TRUE(module->start());
    copyText(QStringLiteral("alpha"));
    copyText(QStringLiteral("beta"));
    pressHotkey();
    ClipboardPanel* panel = module->panel();
    const QUuid top = module->store()->items().constFirst().id();
    Q_EMIT panel->togglePinRequested(top);
    EXPECT_TRUE(module->store()->items().constFirst().isPinned());
    EXPECT_TRUE(panel->listedItems().constFirst().isPinned()) << "the visible panel follows";
    Q_EMIT panel->togglePinRequested(top);
    EXPECT_FALSE(module->store()->items().constFirst().isPinned());
    Q_EMIT panel->togglePinRequested(QUuid::createUuid());
    Q_EMIT panel->removeRequested(top);
    ASSERT_EQ(module->store()->items().size(), 1);
    EXPECT_EQ(panel->listedItems().size(), 1);

    const QList<QUrl> urls{QUrl::fromLocalFile(QStringLiteral("/tmp/a"))};
    Q_EMIT panel->revealFilesRequested(urls);
    EXPECT_EQ(revealed, urls);
}

TEST_F(ClipboardModuleTest, theStatusMenuChoicesSaveTheRecord)
{
    build();
    QObject parent;
    const QList<QAction*> items = module->menuItems(&parent);
    ASSERT_EQ(items.size(), 2);
    struct Case {
        int item;
        QString title;
        QStringList options;
        int choose;
        std::function<ItemAction(const ClipboardSettings&)> read;
        ItemAction expected;
    };
    const std::vector<Case> cases{
        {0,
         QStringLiteral("clipboard.prefs.doubleClick"),
         {QStringLiteral("clipboard.itemAction.pasteImmediately"), QStringLiteral("clipboard.itemAction.copyOnly"),
          QStringLiteral("clipboard.itemAction.copyPlainText")},
         2,
         [](const ClipboardSettings& s) { return s.chooseAction; },
         ItemAction::copyPlainText},
        {1,
         QStringLiteral("clipboard.prefs.singleClick"),
         {QStringLiteral("clipboard.itemAction.copyOnly"), QStringLiteral("clipboard.itemAction.copyPlainText")},
         1,
         [](const ClipboardSettings& s) { return s.singleClickAction; },
         ItemAction::copyPlainText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        QAction* item = items[c.item];
        EXPECT_EQ(item->text(), L::string(c.title));
        ASSERT_NE(item->menu(), nullptr);
        const QList<QAction*> options = item->menu()->actions();
        QStringList titles;
        for (const QAction* option : options)
            titles.append(option->text());
        QStringList expected;
        for (const QString& key : c.options)
            expected.append(L::string(key));
        EXPECT_EQ(titles, expected);
        options[c.choose]->trigger();
        EXPECT_EQ(c.read(settings().load(ClipboardSettings::key(), ClipboardSettings{})), c.expected);
    }
}

// While a large text the rules capture is on its way in, the history drops at once, and lets go of, the items its
// insertion will drop, so that they and the text never stand in memory together; the history ends as it would have
// anyway. Nothing goes for a text the rules would not capture, one that may enter as a placeholder, or a change
// already taken.
TEST_F(ClipboardModuleTest, roomIsMadeForATextOnItsWayIn)
{
    ClipboardSettings s;
    s.budget = MemoryBudget{ClipboardSettings::minPercentOfPhysical, ClipboardSettings::minCapBytes,
                            ClipboardSettings::minCapBytes};
    s.excludedBundleIDs = {QStringLiteral("org.example.vault")};
    ASSERT_TRUE(settings().save(s, ClipboardSettings::key()));
    const qint64 budget = ClipboardSettings::minCapBytes;
    const auto large = [](QChar fill) -> QString { return QString(fill) + QString(4 << 20, u'.'); };
    const qint64 textBytes = 2 * (qint64(4 << 20) + 1);
    struct Case {
        const char* name;
        std::function<void(IncomingText&)> change;
        bool makesRoom;
    };
    const Case cases[] = {
        {"a text the rules capture", [](IncomingText&) {}, true},
        {"from an excluded application",
         [](IncomingText& i) { i.known.sourceBundleID = QStringLiteral("org.example.vault"); }, false},
        {"concealed", [](IncomingText& i) { i.known.types.append(PasteboardWatcher::concealedType.toString()); },
         false},
        {"may pass the budget", [budget](IncomingText& i) { i.mostBytes = budget + 1; }, false},
        {"a change already taken", [](IncomingText& i) { --i.known.changeCount; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString first = large(u'a');
        bool firstLetGo = false;
        ClipboardModule::Collaborators collab = collaborators();
        collab.releaseMemory = [&] { firstLetGo = first.isDetached(); };
        module = std::make_unique<ClipboardModule>(collab);
        ASSERT_TRUE(module->start());
        copyText(first);
        copyText(large(u'b'));
        ASSERT_EQ(module->store()->items().size(), 2);
        QSignalSpy changed(module.get(), &ClipboardModule::historyChanged);
        IncomingText incoming;
        incoming.known.changeCount = reader->count + 1;
        incoming.known.types = {QStringLiteral("UTF8_STRING")};
        incoming.leastBytes = textBytes;
        incoming.mostBytes = textBytes + 6;
        c.change(incoming);
        reader->tellIncoming(incoming);
        EXPECT_EQ(module->store()->items().size(), c.makesRoom ? 1 : 2);
        EXPECT_EQ(changed.count(), c.makesRoom ? 1 : 0);
        EXPECT_EQ(firstLetGo, c.makesRoom) << "the dropped text was let go before the new one arrived";
        copyText(large(u'c'));
        ASSERT_EQ(module->store()->items().size(), 2);
        EXPECT_EQ(textOf(module->store()->items().at(1)), large(u'b'));
        module.reset();
    }
}

// Texts the history drops are let go by every part of the module before the allocator is asked to give their memory
// back, and it is asked only once a megabyte's worth of them has gone: the allocator would otherwise keep them.
TEST_F(ClipboardModuleTest, droppedTextsAreLetGoAndTheirMemoryGivenBack)
{
    ClipboardSettings s;
    s.budget = MemoryBudget{ClipboardSettings::minPercentOfPhysical, ClipboardSettings::minCapBytes,
                            ClipboardSettings::minCapBytes};
    ASSERT_TRUE(settings().save(s, ClipboardSettings::key()));
    const auto large = [](QChar fill) -> QString { return QString(fill) + QString(4 << 20, u'.'); };
    QString first = large(u'a');
    int releases = 0;
    bool firstLetGo = false;
    ClipboardModule::Collaborators c = collaborators();
    c.releaseMemory = [&] {
        ++releases;
        firstLetGo = first.isDetached();
    };
    module = std::make_unique<ClipboardModule>(c);
    ASSERT_TRUE(module->start());
    copyText(first);
    copyText(large(u'b'));
    EXPECT_EQ(releases, 0) << "nothing dropped yet";
    copyText(large(u'c'));
    ASSERT_EQ(module->store()->items().size(), 2) << "16 MiB of UTF-16 fit the 20 MiB budget, 24 MiB do not";
    EXPECT_EQ(releases, 1);
    EXPECT_TRUE(firstLetGo) << "the dropped text was still held somewhere as the memory was given back";

    // Small repeats and removals add up before anything is asked.
    for (int i = 0; i < 4; ++i)
        copyText(QStringLiteral("small %1").arg(i));
    pressHotkey();
    for (int i = 0; i < 4; ++i)
        Q_EMIT module->panel()->removeRequested(module->store()->items().constFirst().id());
    EXPECT_EQ(releases, 1);
    module->clearHistory();
    EXPECT_EQ(releases, 2) << "the cleared texts are given back";
    module->stop();
    EXPECT_EQ(releases, 2) << "nothing more was dropped";
}

TEST_F(ClipboardModuleTest, placeholdersUseTheLocalizedReason)
{
    EXPECT_EQ(ClipboardModule::oversizedReason(3'000'000, 2'000'000),
              L::string(QStringLiteral("clipboard.panel.oversizedReason"))
                  .arg(formatByteCount(3'000'000, ByteUnits{ByteUnits::kilobytes, ByteUnits::megabytes}),
                       formatByteCount(2'000'000, ByteUnits{ByteUnits::kilobytes, ByteUnits::megabytes})));
}

TEST_F(ClipboardModuleTest, callbacksDoNothingOnceTheModuleIsGone)
{
    build();
    ASSERT_TRUE(module->start());
    QObject parent;
    const QList<QAction*> items = module->menuItems(&parent);
    module.reset();
    const int before = saves;
    items[0]->menu()->actions()[1]->trigger();
    EXPECT_EQ(saves, before);
}

}  // namespace
}  // namespace qv::clipboard
