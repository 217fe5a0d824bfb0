#include <sys/stat.h>

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include "NotesPaneFixture.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/PaneValueText.h"
#include "QuorvelleUI/SystemPalette.h"
#include "Satellites/MiddleElidedLabel.h"
#include "Satellites/PaneStepper.h"

namespace qv::satellites::test {
namespace {

using notes::DraftRecord;
using notes::NotesSettings;
using namespace std::chrono_literals;

const WallClock::time_point kBase = WallClock::time_point(std::chrono::seconds(1'760'000'000));

struct Draft {
    QUuid id = QUuid::createUuid();
    QString text;
    std::optional<QString> file;
    std::optional<WallClock::time_point> closedAt;
    std::optional<WallClock::time_point> missingSince;
    qint64 tabOrder = 0;
    WallClock::time_point updatedAt = kBase;

    DraftRecord record() const
    {
        return DraftRecord(id, text, file, notes::TextEncoding::utf8, notes::LineEnding::lf, false, updatedAt, tabOrder,
                           missingSince, true, closedAt, std::nullopt);
    }
};

QString idOf(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces);
}

class RetainedDraftsTest : public NotesPaneFixture {
protected:
    void write(const QList<Draft>& drafts)
    {
        QList<DraftRecord> records;
        for (const Draft& d : drafts)
            records << d.record();
        writeDrafts(draftsFolder(), records);
    }
    NotesPane& show()
    {
        const int before = loads;
        NotesPane& shown = makePane();
        shown.show();
        EXPECT_TRUE(waitLoads(before + 1));
        return shown;
    }
    /// Confirms the discard on screen and waits for the list's reload.
    void confirm(const QString& button)
    {
        const int before = loads;
        ASSERT_NE(confirmation(), nullptr);
        confirmation()->findChild<QPushButton*>(button)->click();
        ASSERT_TRUE(waitLoads(before + 1));
    }
    /// The listed rows' draft ids, top to bottom.
    QStringList rows() const
    {
        QStringList ids;
        auto* list = find<QWidget>(QStringLiteral("notes.pane.retainedDrafts.list"));
        for (QObject* child : list ? list->children() : QObjectList{}) {
            const QString name = child->objectName();
            if (name.startsWith(QStringLiteral("notes.pane.retainedDrafts.row.")))
                ids << name.mid(int(qstrlen("notes.pane.retainedDrafts.row.")));
        }
        return ids;
    }
    QString noteText(const char* name) const { return find<QLabel>(QString::fromLatin1(name))->text(); }
    bool fileExists(const Draft& d) const { return QFile::exists(draftsFolder() + u'/' + DraftRecord::fileName(d.id)); }
    /// Waits until the watch heard the folder and scheduled its reload.
    bool heard()
    {
        return QTest::qWaitFor([this] { return time.pending() > 0; }, 5000);
    }
    QMessageBox* confirmation() const { return pane->confirmation(); }
    static mode_t modeOf(const QString& path)
    {
        struct stat st {};
        return ::stat(FileNameCodec::encode(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }
};

// Closed and missing drafts, newest first; equal times by tab order, then the earlier update; open drafts left out;
// a draft without a name is untitled, and a file's name is shown on one line with unreadable bytes replaced.
TEST_F(RetainedDraftsTest, ListsKeptDraftsNewestFirstWithTheTieRules)
{
    const QString oddFile = QStringLiteral("/home/u/caf\u00e9\nlist.txt");  // a line feed in the name
    const Draft newest{.text = QStringLiteral("  Shopping\nmilk"), .closedAt = kBase + 60s};
    const Draft missing{.file = oddFile, .missingSince = kBase + 30s};
    const Draft laterTab{.text = QStringLiteral("b"), .closedAt = kBase, .tabOrder = 2};
    const Draft earlierTab{.text = QStringLiteral("a"), .closedAt = kBase, .tabOrder = 1};
    const Draft updatedLater{.text = QStringLiteral("d"), .closedAt = kBase - 30s, .updatedAt = kBase};
    const Draft updatedEarlier{.text = QStringLiteral("c"), .closedAt = kBase - 30s, .updatedAt = kBase - 10s};
    const Draft untitled{.text = QStringLiteral(" \t\n  "), .closedAt = kBase - 60s};
    const Draft open{.text = QStringLiteral("still open")};
    write({missing, laterTab, open, untitled, updatedLater, newest, earlierTab, updatedEarlier});
    makeModule();
    show();
    EXPECT_EQ(rows(), (QStringList{idOf(newest.id), idOf(missing.id), idOf(earlierTab.id), idOf(laterTab.id),
                                   idOf(updatedEarlier.id), idOf(updatedLater.id), idOf(untitled.id)}));
    auto name = [this](const Draft& d) {
        return find<MiddleElidedLabel>(QStringLiteral("notes.pane.retainedDrafts.name.") + idOf(d.id))->fullText();
    };
    EXPECT_EQ(name(newest), QStringLiteral("Shopping"));
    EXPECT_EQ(name(missing), QStringLiteral("caf\u00e9list.txt"));
    EXPECT_EQ(name(untitled), L::text("notes.pane.retainedDrafts.untitled"));
    const QDateTime missingAt = QDateTime::fromMSecsSinceEpoch(toEpochMilliseconds(kBase + 30s));
    EXPECT_EQ(find<QLabel>(QStringLiteral("notes.pane.retainedDrafts.since.") + idOf(missing.id))->text(),
              L::text("notes.pane.retainedDrafts.since").arg(L::locale().toString(missingAt, QLocale::ShortFormat)));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("notes.pane.retainedDrafts.forgetAll"))->isEnabled());
    EXPECT_EQ(find(QStringLiteral("notes.pane.retainedDrafts.empty")), nullptr);
    EXPECT_EQ(noteText("notes.pane.retainedDrafts.note"), L::text("notes.pane.retainedDrafts.note"));

    // The untitled entry's confirmation names it so.
    find<QPushButton>(QStringLiteral("notes.pane.retainedDrafts.forget.") + idOf(untitled.id))->click();
    ASSERT_NE(confirmation(), nullptr);
    EXPECT_EQ(confirmation()->text(),
              L::text("notes.pane.retainedDrafts.confirmTitle").arg(L::text("notes.pane.retainedDrafts.untitled")));
}

// A listed name is one line, shown with each byte that is not UTF-8 as U+FFFD; a name of nothing readable is
// untitled.
TEST_F(RetainedDraftsTest, ListedNamesAreOneReadableLine)
{
    const struct {
        const char* what;
        std::optional<QString> name;
        QString shown;
    } cases[] = {
        {"no name", std::nullopt, L::text("notes.pane.retainedDrafts.untitled")},
        {"bytes that are not UTF-8", FileNameCodec::decode(QByteArray("caf\xc3\xa9\xff.txt")),
         QStringLiteral("caf\u00e9\uFFFD.txt")},
        {"a line feed and a carriage return", QStringLiteral("a\nb\rc.txt"), QStringLiteral("abc.txt")},
        {"only a line feed", QStringLiteral("\n"), L::text("notes.pane.retainedDrafts.untitled")},
        {"beyond the basic plane", QStringLiteral("\U0001F600 \u00e7\u00e3o"),
         QStringLiteral("\U0001F600 \u00e7\u00e3o")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NotesPane::draftTitle(notes::RetainedDraft(QUuid::createUuid(), c.name, kBase, {})), c.shown);
    }
}

TEST_F(RetainedDraftsTest, AnEmptyListShowsItsLineAndDisablesForgetAll)
{
    makeModule();
    show();
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("notes.pane.retainedDrafts.forgetAll"))->isEnabled());
    EXPECT_EQ(noteText("notes.pane.retainedDrafts.empty"), L::text("notes.pane.retainedDrafts.empty"));
    EXPECT_EQ(noteText("notes.pane.retainedDrafts.note"), L::text("notes.pane.retainedDrafts.note"));
}

// The note under the close-tab choice: window part by the startup behaviour, tab part by the choice and the keep
// switch, then the writing-through part.
TEST_F(RetainedDraftsTest, TheCloseTabNoteIsComposedFromItsThreeKeys)
{
    makeModule();
    for (const char* startup : {"restoreSession", "startFresh"}) {
        for (const char* choice : {"keepDraftSilently", "ask"}) {
            for (const bool keeps : {true, false}) {
                SCOPED_TRACE(std::string(startup) + " " + choice + (keeps ? " keeps" : " does not keep"));
                storeSettings({{QStringLiteral("startupBehavior"), startup},
                               {QStringLiteral("closeTabBehavior"), choice},
                               {QStringLiteral("closeTabBehaviorIsExplicit"), true},
                               {QStringLiteral("keepsOrphanDrafts"), keeps}});
                makePane();
                const QString window = qstrcmp(startup, "startFresh") == 0
                                           ? L::text("notes.pane.closeTabBehavior.note.window.startFresh")
                                           : L::text("notes.pane.closeTabBehavior.note.window");
                const QString tab = qstrcmp(choice, "ask") == 0 ? L::text("notes.pane.closeTabBehavior.note.tab.ask")
                                    : keeps                     ? L::text("notes.pane.closeTabBehavior.note.tab")
                                                                : L::text("notes.pane.closeTabBehavior.note.tab.off");
                EXPECT_EQ(noteText("notes.pane.closeTabBehavior.note"),
                          window + u' ' + tab + u' ' + L::text("notes.pane.closeTabBehavior.note.writesThrough"));
                EXPECT_EQ(find<QComboBox>(QStringLiteral("notes.pane.closeTabBehavior"))->currentText(),
                          L::string(QStringLiteral("notes.pane.closeTabBehavior.") + QString::fromLatin1(choice)));
            }
        }
    }
}

// Keep-orphans off disables the retention row and changes the warning; the retention stepper stays within 1...365
// and one day reads in the singular.
TEST_F(RetainedDraftsTest, KeepOrphansSwitchesTheRetentionRowAndTheWarning)
{
    makeModule();
    makePane();
    EXPECT_TRUE(find(QStringLiteral("notes.pane.orphanRetentionDays.row"))->isEnabled());
    EXPECT_EQ(noteText("notes.pane.draftsWarning"), L::text("notes.pane.draftsWarning").arg(30));
    find<QCheckBox>(QStringLiteral("notes.pane.keepsOrphanDrafts"))->click();
    EXPECT_FALSE(storedSettings().keepsOrphanDrafts);
    EXPECT_FALSE(find(QStringLiteral("notes.pane.orphanRetentionDays.row"))->isEnabled());
    EXPECT_FALSE(find(QStringLiteral("notes.pane.orphanRetentionDays.label"))->isEnabled());
    EXPECT_EQ(noteText("notes.pane.draftsWarning"), L::text("notes.pane.draftsWarning.off"));

    storeSettings({{QStringLiteral("orphanRetentionDays"), 2},
                   {QStringLiteral("closeTabBehavior"), "keepDraftSilently"},
                   {QStringLiteral("closeTabBehaviorIsExplicit"), true},
                   {QStringLiteral("keepsOrphanDrafts"), false}});
    EXPECT_TRUE(
        noteText("notes.pane.closeTabBehavior.note").contains(L::text("notes.pane.closeTabBehavior.note.tab.off")));
    storeSettings({{QStringLiteral("orphanRetentionDays"), 2}});
    find<PaneStepper>(QStringLiteral("notes.pane.orphanRetentionDays.stepper"))->stepBy(-1);
    EXPECT_EQ(storedSettings().orphanRetentionDays, 1);
    EXPECT_EQ(noteText("notes.pane.orphanRetentionDays.value"),
              L::text("notes.pane.orphanRetentionDays.value.one").arg(1));
    auto* stepper = find<PaneStepper>(QStringLiteral("notes.pane.orphanRetentionDays.stepper"));
    const QByteArray atOne = memory->data(NotesSettings::key()).value_or(QByteArray());
    stepper->stepBy(-1);
    EXPECT_EQ(memory->data(NotesSettings::key()), atOne);
    storeSettings({{QStringLiteral("orphanRetentionDays"), 900}});
    EXPECT_EQ(noteText("notes.pane.orphanRetentionDays.value"),
              PaneValueText::text(QStringLiteral("notes.pane.orphanRetentionDays"), 365));
    find<PaneStepper>(QStringLiteral("notes.pane.orphanRetentionDays.stepper"))->stepBy(1);
    EXPECT_EQ(storedSettings().orphanRetentionDays, 900);  // nothing written past the end
}

// Choosing a close-tab value stores it as the user's own choice, the one already shown included.
TEST_F(RetainedDraftsTest, ACloseTabChoiceIsStoredAsExplicit)
{
    makeModule();
    makePane();
    EXPECT_FALSE(module->paneModel().settings().closeTabBehaviorIsExplicit());
    auto* picker = find<QComboBox>(QStringLiteral("notes.pane.closeTabBehavior"));
    ASSERT_EQ(picker->currentIndex(), 1);
    Q_EMIT picker->activated(1);
    EXPECT_EQ(storedSettings().closeTabBehavior(), notes::CloseTabBehavior::ask);
    EXPECT_TRUE(storedSettings().closeTabBehaviorIsExplicit());
    picker = find<QComboBox>(QStringLiteral("notes.pane.closeTabBehavior"));
    picker->setCurrentIndex(0);
    Q_EMIT picker->activated(0);
    EXPECT_EQ(storedSettings().closeTabBehavior(), notes::CloseTabBehavior::keepDraftSilently);
    EXPECT_TRUE(storedSettings().closeTabBehaviorIsExplicit());
}

// Ten and more folder events within the window give one reload, 0.3 s after the first.
TEST_F(RetainedDraftsTest, ABurstOfFolderEventsGivesOneReload)
{
    write({Draft{.text = QStringLiteral("first"), .closedAt = kBase}});
    makeModule();
    show();
    ASSERT_TRUE(module->paneModel().isWatchingDrafts());
    ASSERT_EQ(rows().size(), 1);
    const int before = loads;
    QList<Draft> burst;
    for (int i = 0; i < 10; ++i)
        burst << Draft{.text = QStringLiteral("note %1").arg(i), .closedAt = kBase + std::chrono::seconds(i)};
    write(burst);
    ASSERT_TRUE(heard());
    QCoreApplication::processEvents();
    EXPECT_EQ(time.pending(), 1u);
    EXPECT_NEAR(time.delays.back(), 0.3, 1e-9);
    time.advance(0.29);
    QCoreApplication::processEvents();
    EXPECT_EQ(loads, before);
    time.advance(0.01);
    ASSERT_TRUE(waitLoads(before + 1));
    EXPECT_EQ(time.pending(), 0u);
    EXPECT_EQ(rows().size(), 11);
    EXPECT_EQ(rows().first(), idOf(burst.last().id));
}

// A folder event followed by the list leaving: the pending reload does nothing.
TEST_F(RetainedDraftsTest, AnEventFollowedByTheListLeavingGivesNoReload)
{
    makeModule();
    show();
    const int before = loads;
    write({Draft{.text = QStringLiteral("late"), .closedAt = kBase}});
    ASSERT_TRUE(heard());
    pane->hide();
    EXPECT_FALSE(module->paneModel().isWatchingDrafts());
    time.advance(1.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(loads, before);
    EXPECT_TRUE(rows().isEmpty());
}

// An absent folder is made private, from the first missing folder down, and watched; a draft written into it is
// listed after the reload.
TEST_F(RetainedDraftsTest, AnAbsentFolderIsCreatedAndWatched)
{
    ASSERT_FALSE(QFile::exists(folders.data()));
    makeModule();
    show();
    EXPECT_TRUE(module->paneModel().isWatchingDrafts());
    for (const QString& made :
         QStringList{folders.data(), folders.data() + QStringLiteral("/Quorvelle"), draftsFolder()}) {
        SCOPED_TRACE(made.toStdString());
        EXPECT_EQ(modeOf(made), mode_t(0700));
    }
    EXPECT_EQ(modeOf(folders.root()), mode_t(0700));  // an existing parent is left as it is
    const Draft draft{.text = QStringLiteral("new"), .closedAt = kBase};
    const int before = loads;
    write({draft});
    ASSERT_TRUE(heard());
    time.advance(0.3);
    ASSERT_TRUE(waitLoads(before + 1));
    EXPECT_EQ(rows(), QStringList{idOf(draft.id)});
}

// A draft rewritten in place, as a writer that neither makes nor renames a file writes it: the open draft's file
// is written again with its closing time and closed, and the list shows it after the reload.
TEST_F(RetainedDraftsTest, ADraftWrittenAndClosedInPlaceIsListed)
{
    Draft draft{.text = QStringLiteral("kept at last")};
    write({draft});
    makeModule();
    show();
    ASSERT_TRUE(rows().isEmpty());
    // The closed record's bytes, as the editor's storage writes them, taken from a folder of their own.
    QTemporaryDir elsewhere;
    draft.closedAt = kBase;
    writeDrafts(elsewhere.path(), {draft.record()});
    QFile written(elsewhere.path() + u'/' + DraftRecord::fileName(draft.id));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray closed = written.readAll();

    const int before = loads;
    QFile inPlace(draftsFolder() + u'/' + DraftRecord::fileName(draft.id));
    ASSERT_TRUE(inPlace.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::ExistingOnly));
    ASSERT_EQ(inPlace.write(closed), closed.size());
    inPlace.close();
    ASSERT_TRUE(heard());
    time.advance(0.3);
    ASSERT_TRUE(waitLoads(before + 1));
    EXPECT_EQ(rows(), QStringList{idOf(draft.id)});
}

// The folder deleted while watched: the list reloads empty; drafts in a folder made again show only once the list
// has left and come back.
TEST_F(RetainedDraftsTest, TheFolderDeletedWhileWatchedReloadsToAnEmptyList)
{
    write({Draft{.text = QStringLiteral("one"), .closedAt = kBase},
           Draft{.text = QStringLiteral("two"), .closedAt = kBase}});
    makeModule();
    show();
    ASSERT_EQ(rows().size(), 2);
    ASSERT_TRUE(QDir(draftsFolder()).removeRecursively());
    ASSERT_TRUE(QTest::qWaitFor([this] { return rows().isEmpty(); }, 5000));
    time.advance(1.0);
    EXPECT_TRUE(rows().isEmpty());

    const Draft again{.text = QStringLiteral("again"), .closedAt = kBase};
    write({again});
    QCoreApplication::processEvents();
    time.advance(1.0);
    EXPECT_TRUE(rows().isEmpty());
    const int before = loads;
    pane->hide();
    pane->show();
    ASSERT_TRUE(waitLoads(before + 1));
    EXPECT_EQ(rows(), QStringList{idOf(again.id)});
}

// One draft discarded after its confirmation: its file goes and the list reloads; one the editor already removed
// reports nothing.
TEST_F(RetainedDraftsTest, DiscardingOneDraftRemovesItAndReloads)
{
    const Draft kept{.text = QStringLiteral("kept"), .closedAt = kBase};
    const Draft gone{.text = QStringLiteral("gone"), .closedAt = kBase + 1s};
    const Draft vanished{.text = QStringLiteral("vanished"), .closedAt = kBase + 2s};
    write({kept, gone, vanished});
    makeModule();
    show();
    ASSERT_EQ(rows().size(), 3);
    find<QPushButton>(QStringLiteral("notes.pane.retainedDrafts.forget.") + idOf(gone.id))->click();
    ASSERT_NE(confirmation(), nullptr);
    EXPECT_EQ(confirmation()->text(), L::text("notes.pane.retainedDrafts.confirmTitle").arg(QStringLiteral("gone")));
    EXPECT_EQ(confirmation()->informativeText(), L::text("notes.pane.retainedDrafts.confirmMessage"));
    confirm(QStringLiteral("notes.pane.retainedDrafts.confirm.forget"));
    EXPECT_FALSE(fileExists(gone));
    EXPECT_EQ(rows(), (QStringList{idOf(vanished.id), idOf(kept.id)}));

    ASSERT_TRUE(QFile::remove(draftsFolder() + u'/' + DraftRecord::fileName(vanished.id)));
    find<QPushButton>(QStringLiteral("notes.pane.retainedDrafts.forget.") + idOf(vanished.id))->click();
    confirm(QStringLiteral("notes.pane.retainedDrafts.confirm.forget"));
    EXPECT_EQ(rows(), QStringList{idOf(kept.id)});
    EXPECT_FALSE(module->paneModel().draftsFailure());
    EXPECT_EQ(find(QStringLiteral("notes.pane.retainedDrafts.failure")), nullptr);
}

// Forget-all with one removal refused: the others go, the list reloads, and the failure shows in red in place of
// the note until the next discard.
TEST_F(RetainedDraftsTest, ForgetAllGoesOnPastAFailureAndShowsItInRed)
{
    const Draft a{.text = QStringLiteral("a"), .closedAt = kBase};
    const Draft refused{.text = QStringLiteral("refused"), .closedAt = kBase + 1s};
    const Draft c{.text = QStringLiteral("c"), .closedAt = kBase + 2s};
    write({a, refused, c});
    makeModule();
    show();
    storage->refusedRemoval = refused.id;
    find<QPushButton>(QStringLiteral("notes.pane.retainedDrafts.forgetAll"))->click();
    ASSERT_NE(confirmation(), nullptr);
    EXPECT_EQ(confirmation()->text(), L::text("notes.pane.retainedDrafts.forgetAll.confirmTitle").arg(3));
    confirm(QStringLiteral("notes.pane.retainedDrafts.forgetAll.confirm.forget"));
    EXPECT_FALSE(fileExists(a));
    EXPECT_FALSE(fileExists(c));
    EXPECT_TRUE(fileExists(refused));
    EXPECT_EQ(rows(), QStringList{idOf(refused.id)});
    auto* failure = find<QLabel>(QStringLiteral("notes.pane.retainedDrafts.failure"));
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(failure->text().contains(QStringLiteral("removal refused")));
    EXPECT_EQ(failure->palette().color(QPalette::WindowText), ui::SystemPalette::color(ui::SystemColor::red));
    EXPECT_EQ(find(QStringLiteral("notes.pane.retainedDrafts.note")), nullptr);

    storage->refusedRemoval.reset();
    find<QPushButton>(QStringLiteral("notes.pane.retainedDrafts.forget.") + idOf(refused.id))->click();
    confirm(QStringLiteral("notes.pane.retainedDrafts.confirm.forget"));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(find(QStringLiteral("notes.pane.retainedDrafts.failure")), nullptr);
}

// Return in either confirmation cancels; nothing is discarded.
TEST_F(RetainedDraftsTest, ReturnCancelsEitherConfirmation)
{
    const Draft draft{.text = QStringLiteral("keep me"), .closedAt = kBase};
    write({draft});
    makeModule();
    show();
    for (const QString& button : QStringList{QStringLiteral("notes.pane.retainedDrafts.forget.") + idOf(draft.id),
                                             QStringLiteral("notes.pane.retainedDrafts.forgetAll")}) {
        SCOPED_TRACE(button.toStdString());
        find<QPushButton>(button)->click();
        QPointer<QMessageBox> box = confirmation();
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        EXPECT_EQ(box->defaultButton()->text(), L::text("notes.pane.retainedDrafts.cancel"));
        QTest::keyClick(box, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !box || !box->isVisible(); }, 5000));
        EXPECT_TRUE(fileExists(draft));
        EXPECT_EQ(rows(), QStringList{idOf(draft.id)});
    }
}

// The folder button opens the drafts folder when it exists; otherwise the path line says it is missing until an
// open succeeds.
TEST_F(RetainedDraftsTest, OpeningTheDraftsFolder)
{
    makeModule();
    makePane();  // not shown: the folder is not made
    auto path = [this] { return find<MiddleElidedLabel>(QStringLiteral("notes.pane.draftsFolder.path"))->fullText(); };
    EXPECT_EQ(path(), draftsFolder());
    find<QPushButton>(QStringLiteral("notes.pane.openDraftsFolder"))->click();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(path(), L::text("notes.pane.draftsFolder.missing"));
    ASSERT_TRUE(QDir().mkpath(draftsFolder()));
    find<QPushButton>(QStringLiteral("notes.pane.openDraftsFolder"))->click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(draftsFolder())});
    EXPECT_EQ(path(), draftsFolder());
}

}  // namespace
}  // namespace qv::satellites::test
