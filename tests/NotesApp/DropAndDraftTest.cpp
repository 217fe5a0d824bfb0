#include <array>
#include <memory>

#include <gtest/gtest.h>

#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "Common/LogCapture.h"
#include "EditorFixture.h"
#include "NotesApp/DraftFailureNotice.h"
#include "NotesApp/EditorViewController.h"
#include "NotesApp/NoteWindowController.h"
#include "NotesApp/NotesTextView.h"
#include "NotesApp/TabAccessoryStack.h"
#include "NotesApp/TabController.h"
#include "NotesCore/DraftStoreError.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/FilePromiseReceiver.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"

namespace qv::notesapp {
namespace {

using Placement = NoteWindowController::Placement;

// A drop whose file arrives when the test says so, or never.
class ScriptedPromise final : public FilePromiseReceiver {
public:
    QStringList fileTypes() const override { return {QStringLiteral("text/x-log")}; }
    void receivePromisedFiles(const QString& folder, Reader reader) override
    {
        this->folder = folder;
        this->reader = std::move(reader);
    }
    void deliver(const QByteArray& bytes)
    {
        const QString path = QDir(folder).filePath(QStringLiteral("delivered.log"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        reader(path, std::nullopt);
    }
    QString folder;
    Reader reader;
};

using Editor = EditorFixture;

TEST(DropTest, dropsKeepFilesButNotFoldersAndTakeBytesAsDroppedFiles)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("a.txt"));
    QFile(file).open(QIODevice::WriteOnly);
    const QString missing = folder.filePath(QStringLiteral("gone.txt"));
    struct Case {
        const char* name;
        QList<QUrl> urls;
        QStringList expected;
    };
    const std::array<Case, 4> cases{{
        {"regular file", {QUrl::fromLocalFile(file)}, {file}},
        {"folder", {QUrl::fromLocalFile(folder.path())}, {}},
        {"missing file kept", {QUrl::fromLocalFile(missing)}, {missing}},
        {"not all local", {QUrl::fromLocalFile(file), QUrl(QStringLiteral("https://example.org/x"))}, {}},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        data.setUrls(c.urls);
        EXPECT_EQ(NotesTextView::acceptedTextFiles(data), c.expected);
        EXPECT_TRUE(NotesTextView::acceptedTextPromises(data).isEmpty());
    }
    QMimeData bytes;
    bytes.setData(QStringLiteral("text/x-log"), "line one\r\n");
    EXPECT_TRUE(NotesTextView::acceptedTextFiles(bytes).isEmpty());
    ASSERT_EQ(NotesTextView::acceptedTextPromises(bytes).size(), 1);
    QMimeData text;
    text.setText(QStringLiteral("just text"));
    EXPECT_TRUE(NotesTextView::acceptedTextPromises(text).isEmpty());
}

/// Data offered by another application: each read of a format's bytes would cross the display connection,
/// so every read is counted.
class CountingMimeData final : public QMimeData {
public:
    mutable int reads = 0;
    QStringList formats() const override { return {QStringLiteral("text/x-log")}; }

protected:
    QVariant retrieveData(const QString&, QMetaType) const override
    {
        ++reads;
        return QByteArray("line one\n");
    }
};

// Deciding the highlight reads only the type names; the bytes are read once, when the drop is received.
TEST(DropTest, aDragReadsTypeNamesOnEnterAndTheDataOnlyWhenReceived)
{
    NotesTextView view;
    auto data = std::make_unique<CountingMimeData>();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &enter);
    EXPECT_TRUE(view.isFileDropTargeted);
    EXPECT_EQ(data->reads, 0);

    QList<std::shared_ptr<FilePromiseReceiver>> dropped;
    QObject::connect(&view, &NotesTextView::filePromisesDropped,
                     [&](const QList<std::shared_ptr<FilePromiseReceiver>>& receivers) { dropped = receivers; });
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &drop);
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(data->reads, 0);

    QTemporaryDir folder;
    std::optional<QString> path;
    std::optional<QString> error;
    bool heard = false;
    dropped.first()->receivePromisedFiles(folder.path(), [&](std::optional<QString> p, std::optional<QString> e) {
        path = p;
        error = e;
        heard = true;
    });
    EXPECT_EQ(data->reads, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard; }, 5000));
    ASSERT_TRUE(path.has_value()) << error.value_or(QString()).toStdString();
    EXPECT_EQ(Editor::contents(*path), QByteArray("line one\n"));

    // Asked for after the drag has gone: an error, not a read.
    const auto kept = FilePromiseReceiver::receivers(*data);
    data.reset();
    heard = false;
    kept.first()->receivePromisedFiles(folder.path(), [&](std::optional<QString> p, std::optional<QString> e) {
        path = p;
        error = e;
        heard = true;
    });
    EXPECT_TRUE(heard);
    EXPECT_FALSE(path.has_value());
    EXPECT_TRUE(error.has_value());
}

// Each drop is received in a private folder: in the runtime folder, or without one in a 0700 folder in the
// cache folder, never in the shared temporary folder.
TEST(DropTest, droppedDataIsReceivedInAPrivateFolderAlsoWithoutARuntimeFolder)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray home = qgetenv("HOME");
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_RUNTIME_DIR", runtime);
        qputenv("HOME", home);
        qputenv("XDG_CACHE_HOME", cache);
    });
    QTemporaryDir place;
    ASSERT_TRUE(place.isValid());
    struct Case {
        const char* name;
        bool hasRuntime;
    };
    for (const Case c : {Case{"runtime folder", true}, Case{"no runtime folder", false}}) {
        SCOPED_TRACE(c.name);
        const QString root = place.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(QDir().mkpath(root));
        qputenv("HOME", qv::FileNameCodec::encode(root));
        if (c.hasRuntime)
            qputenv("XDG_RUNTIME_DIR", qv::FileNameCodec::encode(QString(root + QStringLiteral("/runtime"))));
        else
            qunsetenv("XDG_RUNTIME_DIR");
        // The cache folder is the suite's one rule (`SatelliteLocations::cacheHome`): $XDG_CACHE_HOME here.
        qputenv("XDG_CACHE_HOME", qv::FileNameCodec::encode(QString(root + QStringLiteral("/cache"))));
        const QString expected = (c.hasRuntime ? root + QStringLiteral("/runtime") : root + QStringLiteral("/cache"))
                                 + QStringLiteral("/quorvelle");
        ASSERT_TRUE(expected.startsWith(root)) << expected.toStdString();

        Editor e;
        auto promise = std::make_shared<ScriptedPromise>();
        e.tabs->openPromised({promise}, nullptr);
        ASSERT_FALSE(promise->folder.isEmpty());
        EXPECT_EQ(QFileInfo(promise->folder).absolutePath(), expected);
        EXPECT_EQ(QFileInfo(expected).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                  | QFileDevice::ExeOwner | QFileDevice::ReadUser
                                                                  | QFileDevice::WriteUser | QFileDevice::ExeUser);
        EXPECT_EQ(QFileInfo(promise->folder).permissions() & 0x0077, QFileDevice::Permissions());
        promise->deliver("received\n");
        ASSERT_TRUE(QTest::qWaitFor([&] { return e.tabs->controllers().size() == 1; }, 5000));
        EXPECT_FALSE(QDir(promise->folder).exists());
    }
}

TEST(DropTest, aDroppedFileOpensUntitledAndALateOneIsIgnored)
{
    Editor e;
    auto promise = std::make_shared<ScriptedPromise>();
    e.tabs->openPromised({promise}, nullptr);
    ASSERT_FALSE(promise->folder.isEmpty());
    promise->deliver("line one\r\nline two\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.tabs->controllers().size() == 1; }, 5000));
    NoteWindowController* tab = e.tabs->controllers().first();
    EXPECT_FALSE(tab->document().fileURL);
    EXPECT_TRUE(tab->document().isDirty);
    EXPECT_EQ(tab->document().lineEnding, notes::LineEnding::crlf);
    EXPECT_EQ(tab->note().text, QStringLiteral("line one\nline two\n"));
    EXPECT_FALSE(QDir(promise->folder).exists());

    const auto failures = [&] { return e.questions->alertMessages(QStringLiteral("notes.alert.openFailed.title")); };
    auto late = std::make_shared<ScriptedPromise>();
    e.tabs->setPromiseTimeout(std::chrono::milliseconds(10));
    e.tabs->openPromised({late}, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failures().isEmpty(); }, 5000));
    EXPECT_EQ(failures(), QStringList{L::string(QStringLiteral("notes.alert.openFailed.promiseTimedOut"))});
    EXPECT_FALSE(QDir(late->folder).exists());
    QDir().mkpath(late->folder);
    late->deliver("too late");
    QTest::qWait(20);
    QDir(late->folder).removeRecursively();
    EXPECT_EQ(e.tabs->controllers().size(), 1);
    EXPECT_EQ(failures().size(), 1);
}

TEST(TabAccessoryTest, ownCloseButtonOnlyWhileAloneAndTheMarkerWhileWritingThrough)
{
    Editor e;
    notes::NotesSettings settings = e.tabs->settings();
    settings.writesThroughByDefault = true;
    e.tabs->apply(settings);
    NoteWindowController* live = e.tabs->newBlank(Placement::makeNewWindow());
    auto* stack = qobject_cast<TabAccessoryStack*>(live->window()->accessoryView());
    ASSERT_TRUE(stack);
    EXPECT_TRUE(stack->liveWriteMarker());
    EXPECT_TRUE(stack->leadingCloseButton());

    settings.writesThroughByDefault = false;
    e.tabs->apply(settings);
    NoteWindowController* plain = e.tabs->newBlank(Placement::tab(live->window()));
    stack = qobject_cast<TabAccessoryStack*>(live->window()->accessoryView());
    ASSERT_TRUE(stack);
    EXPECT_TRUE(stack->liveWriteMarker());
    EXPECT_FALSE(stack->leadingCloseButton());
    EXPECT_EQ(plain->window()->accessoryView(), nullptr);

    // Moved into a window of its own, the tab gets its close button back; the other one too.
    plain->window()->moveTabToNewWindow();
    stack = qobject_cast<TabAccessoryStack*>(plain->window()->accessoryView());
    ASSERT_TRUE(stack);
    EXPECT_TRUE(stack->leadingCloseButton());
    EXPECT_FALSE(stack->liveWriteMarker());
    stack = qobject_cast<TabAccessoryStack*>(live->window()->accessoryView());
    ASSERT_TRUE(stack);
    EXPECT_TRUE(stack->leadingCloseButton());
    plain->window()->tabGroup()->mergeAllWindows();
    EXPECT_EQ(plain->window()->tabbedWindows().size(), 2);
    EXPECT_EQ(plain->window()->accessoryView(), nullptr);
}

// A failed draft is told by a notice in the window, never by a question: once per failure and minute, again
// for another failure, and during a quit however recently it was told.
TEST(DraftFailureTest, oneNoticePerFailureAndMinute)
{
    Editor e;
    NoteWindowController* tab = e.tabs->newBlank(Placement::makeNewWindow());
    const auto notice = [&] { return DraftFailureNotice::of(tab->window()->contentWidget()); };
    const auto body = [](const notes::DraftError& error) {
        return L::string(QStringLiteral("notes.alert.draftFailed.body")).arg(notes::localizedDescription(error));
    };
    const auto shows = [&](const notes::DraftError& error) {
        return notice() && !notice()->isHidden() && notice()->message() == body(error);
    };
    const notes::DraftError tooLarge = notes::DraftStoreError{8};
    const notes::DraftError other = SuiteError{QStringLiteral("file"), 28, QStringLiteral("disk full")};
    EXPECT_EQ(notice(), nullptr);
    Q_EMIT e.drafts->errorRecorded(tooLarge);
    EXPECT_TRUE(shows(tooLarge));
    notice()->dismiss();
    for (int i = 0; i < 2; ++i)
        Q_EMIT e.drafts->errorRecorded(tooLarge);
    EXPECT_TRUE(notice()->isHidden());
    Q_EMIT e.drafts->errorRecorded(other);
    EXPECT_TRUE(shows(other));
    e.now += std::chrono::seconds(61);
    Q_EMIT e.drafts->errorRecorded(tooLarge);
    EXPECT_TRUE(shows(tooLarge));
    notice()->dismiss();
    e.now += std::chrono::seconds(10);
    e.tabs->setTerminating(true);  // a quit in progress tells again
    Q_EMIT e.drafts->errorRecorded(tooLarge);
    EXPECT_TRUE(shows(tooLarge));
    EXPECT_TRUE(e.questions->alerts.isEmpty());
}

// The notice takes no keys: typing before and after it (a space among them, which would answer a question) all
// lands in the text, and the notice stays until its own button dismisses it.
TEST(DraftFailureTest, theNoticeLeavesEveryKeyToTheText)
{
    Editor e;
    NoteWindowController* tab = e.tabs->newBlank(Placement::makeNewWindow());
    NotesTextView* view = tab->editor()->textView();
    QWidget* top = view->window();
    top->show();
    top->activateWindow();
    view->setFocus();
    QTest::keyClicks(view, QStringLiteral("before"));
    Q_EMIT e.drafts->errorRecorded(notes::DraftError{notes::DraftStoreError{8}});
    QCoreApplication::processEvents();
    DraftFailureNotice* notice = DraftFailureNotice::of(tab->window()->contentWidget());
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(top->focusWidget(), view);
    QTest::keyClicks(top->focusWidget(), QStringLiteral(" after"));
    QTest::keyClick(top->focusWidget(), Qt::Key_Space);
    EXPECT_EQ(view->string(), QStringLiteral("before after "));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(e.questions->alerts.isEmpty());
    for (QWidget* control : notice->findChildren<QWidget*>()) {
        EXPECT_FALSE(control->objectName().isEmpty());
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
        EXPECT_EQ(control->focusPolicy(), Qt::NoFocus) << control->objectName().toStdString();
    }
    QTest::mouseClick(notice->findChild<QToolButton*>(QStringLiteral("notesDraftFailureDismiss")), Qt::LeftButton);
    EXPECT_TRUE(notice->isHidden());
    EXPECT_EQ(top->focusWidget(), view);
}

// A quit must end: a draft too large to keep is given up with a log line instead of refusing the quit, while the
// same draft outside a quit is a failure like any other.
TEST(DraftFailureTest, aQuitGivesUpADraftTooLargeToKeep)
{
    Editor e;
    NoteWindowController* tab = e.tabs->newBlank(Placement::makeNewWindow());
    const QString line = QString(63, u'x') + u'\n';
    ASSERT_TRUE(tab->editor()->textView()->replaceCharacters(
        {0, 0}, line.repeated(notes::DraftStore::maxDraftLength / line.size() + 1)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->document().isDirty; }, 5000));
    e.tabs->persistDraft(tab);
    EXPECT_EQ(e.drafts->errorCount(), 1);

    test::LogCapture log;
    const qint64 errorsBefore = e.drafts->errorCount();
    e.tabs->setTerminating(true);
    e.tabs->prepareForTermination();
    e.tabs->stop();
    e.drafts->drain();
    EXPECT_EQ(e.drafts->errorCount(), errorsBefore);
    const QStringList lines = log.messages(QStringLiteral("app.quorvelle.notes"));
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("rascunho grande demais abandonado no encerramento: %1")
                                        .arg(tab->document().draftID.toString(QUuid::WithoutBraces))))
            << line.toStdString();
}

TEST(DraftFailureTest, closingTheFirstTabSavesTheOthersUnderTheNewLeader)
{
    Editor e;
    NoteWindowController* first = e.tabs->newBlank(Placement::makeNewWindow());
    NoteWindowController* second = e.tabs->newBlank(Placement::tab(first->window()));
    NoteWindowController* third = e.tabs->newBlank(Placement::tab(second->window()));
    for (NoteWindowController* c : {first, second, third}) {
        c->editor()->textView()->replaceCharacters({0, 0}, QStringLiteral("x"));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return third->document().isDirty && second->document().isDirty; }, 5000));
    for (NoteWindowController* c : {first, second, third})
        e.tabs->persistDraft(c);
    EXPECT_EQ(e.tabs->persistedWindowID(second), std::optional<QUuid>(first->windowIdentity()));
    e.tabs->captureWindowID(first);
    first->window()->setDelegate(nullptr);
    first->window()->closeWindow();
    e.tabs->remove(first);
    EXPECT_EQ(e.tabs->persistedWindowID(second), std::optional<QUuid>(second->windowIdentity()));
    EXPECT_EQ(e.tabs->persistedWindowID(third), std::optional<QUuid>(second->windowIdentity()));
    delete first;
}

}  // namespace
}  // namespace qv::notesapp
