// The paint window's sheet layer (progress panel, alerts, unsaved-changes and close questions) and its file-input
// side (new image, opening, recent files, drops).

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPromise>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroFuture>

#include "Common/WaitUntil.h"
#include "ImageIO/ImageFixtures.h"
#include "ImageIO/PaintFile.h"
#include "PaintApp/BusyTask.h"
#include "PaintApp/CanvasView.h"
#include "PaintApp/DroppedImageSource.h"
#include "PaintApp/PaintDocument.h"
#include "PaintApp/PaintDocumentWindow.h"
#include "PaintApp/PaintDropView.h"
#include "PaintApp/PaintWindowController.h"
#include "PaintText/QtTextRenderer.h"
#include "PaintWindowFixture.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCoreUI/FilePromiseReceiver.h"
#include "QuorvelleCoreUI/WindowFrames.h"

using namespace qv::paint;
using namespace std::chrono_literals;
using qv::paintapp::BusyTask;
using qv::paintapp::PaintDocument;
using qv::paintapp::PaintWindowController;
using qv::paintapp::PaintWindowQuestions;
using SaveAnswer = PaintWindowQuestions::SaveAnswer;

namespace {

using qv::paintapp::test::Pending;
using qv::paintapp::test::reply;
using qv::paintapp::test::text;
using qv::test::waitUntil;

/// One shown paint window on a 40 × 30 white image, its questions scripted, files in a folder of its own.
class PaintWindowFilesTest : public qv::paintapp::test::PaintWindowFixture {
public:
    void SetUp() override
    {
        PaintWindowFixture::SetUp();
        PaintSettings settings;
        settings.newWidth = 64;
        settings.newHeight = 48;
        show(Canvas(40, 30, RGBA::white), settings);
    }

    QString png(const QString& name, int width = 7, int height = 5)
    {
        return write(name, qv::image::test::encoded(qv::image::test::patternImage(width, height), ImageFormat::png));
    }
};

}  // namespace

// The panel waits for its delay (none here: never on its own), shows at once when asked, stays while a close
// question holds it or an alert sits on it.
TEST_F(PaintWindowFilesTest, ProgressPanelFollowsTheOperation)
{
    controller->showProgress(false);
    EXPECT_TRUE(controller->isProgressScheduled());
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller->isShowingProgress());
    controller->hideProgress();
    EXPECT_FALSE(controller->isProgressScheduled());

    controller->setProgressDelay(0ms);
    controller->showProgress(false);
    EXPECT_FALSE(controller->isShowingProgress());
    ASSERT_TRUE(waitUntil([&] { return controller->isShowingProgress(); }));
    EXPECT_EQ(controller->progressText(), text("paint.progress.working"));
    controller->hideProgress();
    EXPECT_FALSE(controller->isShowingProgress());

    controller->setProgressDelay(std::nullopt);
    controller->showProgress(true);
    EXPECT_TRUE(controller->isShowingProgress());

    Pending<bool> dismissed;
    questions->onError = [&](QString) -> QCoro::Task<> { (void)co_await dismissed.wait(); };
    (void)controller->showError(QStringLiteral("Broken"));
    controller->hideProgress();
    EXPECT_TRUE(controller->isShowingProgress());
    dismissed.answer(true);
    QCoreApplication::processEvents();
    controller->hideProgress();
    EXPECT_FALSE(controller->isShowingProgress());
    EXPECT_EQ(questions->asked, QStringList({QStringLiteral("error: Broken")}));
}

// Save, Don't Save and Cancel before the document is replaced; a clean document is never asked about.
TEST_F(PaintWindowFilesTest, UnsavedChangesQuestion)
{
    struct Case {
        const char* name;
        bool dirty;
        SaveAnswer answer;
        bool allowed;
        int asked;
    };
    const Case cases[] = {
        {"clean", false, SaveAnswer::cancel, true, 0},
        // The save panel of the untitled document is cancelled: nothing is written and the document stays.
        {"save", true, SaveAnswer::save, false, 2},
        {"don't save", true, SaveAnswer::dontSave, true, 1},
        {"cancel", true, SaveAnswer::cancel, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        questions->reset();
        if (c.dirty)
            dirty();
        questions->onSave = [&](QString) { return reply(c.answer); };
        std::optional<bool> allowed;
        (void)[](PaintWindowController * w, std::optional<bool> * out)->QCoro::Task<>
        {
            *out = co_await w->confirmDiscardingChanges();
        }
        (controller.get(), &allowed);
        ASSERT_TRUE(waitUntil([&] { return allowed.has_value(); }));
        EXPECT_EQ(*allowed, c.allowed);
        EXPECT_EQ(questions->asked.size(), c.asked);
        if (c.asked)
            EXPECT_EQ(questions->asked.first(), QStringLiteral("save: ") + text("paint.alert.unsavedMessage"));
        doc().clearDirty();
    }
}

// Closing or quitting while an operation runs: an image being opened is stopped or kept; other work is given
// up, waited for or kept running with its panel.
TEST_F(PaintWindowFilesTest, CloseQuestionsWhileAnOperationRuns)
{
    struct Case {
        const char* name;
        bool opening;
        bool quitting;
        std::function<void(PaintWindowFilesTest&)> answer;
        QString asked;
        bool allowed;
        bool cancelled;
        bool panelWhileRunning;
    };
    const Case cases[] = {
        {"stop the opening to quit", true, true,
         [](auto& t) { t.questions->onStopOpening = [](bool) { return reply(true); }; },
         QStringLiteral("stop opening: quit"), true, true, false},
        {"keep the opening", true, false,
         [](auto& t) { t.questions->onStopOpening = [](bool) { return reply(false); }; },
         QStringLiteral("stop opening: close"), false, false, true},
        {"don't save: given up", false, false,
         [](auto& t) { t.questions->onSave = [](QString) { return reply(SaveAnswer::dontSave); }; },
         QStringLiteral("save: ") + text("paint.alert.busyUnsavedMessage"), true, true, false},
        {"cancel: it goes on", false, true,
         [](auto& t) { t.questions->onSave = [](QString) { return reply(SaveAnswer::cancel); }; },
         QStringLiteral("save: ") + text("paint.alert.busyUnsavedMessage"), false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        questions->reset();
        c.answer(*this);
        // Dropped data opens on a clean untitled document and is pasted into one that has a file.
        if (!c.opening)
            doc().setFile(QUrl::fromLocalFile(path(QStringLiteral("held.png"))), ImageFormat::png);
        ASSERT_NO_FATAL_FAILURE(beginHeldOperation());
        ASSERT_EQ(controller->isOpeningImage(), c.opening);
        const BusyTask* task = controller->busyTask();
        std::optional<bool> allowed;
        (void)[](PaintWindowController * w, bool quitting, std::optional<bool>* out)->QCoro::Task<>
        {
            *out = co_await w->askBeforeClosing(quitting);
        }
        (controller.get(), c.quitting, &allowed);
        ASSERT_TRUE(waitUntil([&] { return allowed.has_value(); }));
        EXPECT_EQ(*allowed, c.allowed);
        EXPECT_EQ(questions->asked, QStringList({c.asked}));
        EXPECT_EQ(task->isCancelled(), c.cancelled);
        EXPECT_FALSE(controller->isAskingBeforeClosing());
        EXPECT_FALSE(controller->isProgressHeld());
        EXPECT_EQ(controller->isShowingProgress(), c.panelWhileRunning);
        // The operation still holds the window until it ends; its end takes the panel away.
        EXPECT_TRUE(controller->isBusy());
        ASSERT_NO_FATAL_FAILURE(endHeldOperation());
        EXPECT_FALSE(controller->isShowingProgress());
        EXPECT_FALSE(controller->isBusy());
    }
}

// Choosing Save while an operation runs waits for it; a clean document then closes without a second save.
TEST_F(PaintWindowFilesTest, SaveInTheBusyQuestionWaitsForTheOperation)
{
    doc().setFile(QUrl::fromLocalFile(path(QStringLiteral("held.png"))), ImageFormat::png);
    doc().clearDirty();
    ASSERT_NO_FATAL_FAILURE(beginHeldOperation());
    questions->onSave = [](QString) { return reply(SaveAnswer::save); };
    std::optional<bool> allowed;
    (void)[](PaintWindowController * w, std::optional<bool> * out)->QCoro::Task<>
    {
        *out = co_await w->askBeforeClosing(false);
    }
    (controller.get(), &allowed);
    QCoreApplication::processEvents();
    EXPECT_FALSE(allowed.has_value());
    EXPECT_TRUE(controller->isShowingProgress());
    EXPECT_TRUE(controller->isProgressHeld());
    // Held under the question: hiding it as the operation would does not take it away.
    controller->hideProgress();
    EXPECT_TRUE(controller->isShowingProgress());
    ASSERT_NO_FATAL_FAILURE(endHeldOperation());
    ASSERT_TRUE(waitUntil([&] { return allowed.has_value(); }));
    EXPECT_TRUE(*allowed);
    EXPECT_FALSE(controller->isShowingProgress());
    EXPECT_FALSE(controller->isBusy());
}

// The program's own questions answer without a window on screen: errors skipped, confirmations no, the save
// question cancelled; and so does a window without questions.
TEST_F(PaintWindowFilesTest, FallbacksWithoutAWindow)
{
    auto production = PaintWindowQuestions::windowModal();
    std::optional<SaveAnswer> saved;
    std::optional<bool> confirmed;
    std::optional<bool> stopped;
    bool errorDone = false;
    (void)[](PaintWindowQuestions * q, auto* s, auto* c, auto* st, bool* e)->QCoro::Task<>
    {
        *s = co_await q->askToSave(nullptr, QStringLiteral("x"));
        *c = co_await q->confirm(nullptr, QStringLiteral("x"), QString());
        *st = co_await q->askToStopOpening(nullptr, true);
        co_await q->showError(nullptr, QStringLiteral("x"), std::nullopt);
        *e = true;
    }
    (production.get(), &saved, &confirmed, &stopped, &errorDone);
    ASSERT_TRUE(waitUntil([&] { return errorDone; }));
    EXPECT_EQ(saved, SaveAnswer::cancel);
    EXPECT_EQ(confirmed, false);
    EXPECT_EQ(stopped, false);

    controller->window()->hide();
    std::optional<bool> ok;
    (void)[](PaintWindowController * w, std::optional<bool> * out)->QCoro::Task<>
    {
        *out = co_await w->confirm(QStringLiteral("Sure?"), QString());
        co_await w->showError(QStringLiteral("Broken"));
    }
    (controller.get(), &ok);
    ASSERT_TRUE(waitUntil([&] { return ok.has_value(); }));
    EXPECT_FALSE(*ok);
    EXPECT_TRUE(questions->asked.isEmpty());
}

// A file opens as the document with its URL, format, stamp and a place at the front of the recent files; the
// content decides when the name says nothing; requests while busy are dropped; failures leave the document.
TEST_F(PaintWindowFilesTest, OpeningFiles)
{
    const QString picture = png(QStringLiteral("picture.png"));
    openAndWait(picture);
    EXPECT_EQ(doc().fileUrl(), QUrl::fromLocalFile(picture));
    EXPECT_EQ(doc().format(), ImageFormat::png);
    EXPECT_EQ(doc().canvas().width(), 7);
    EXPECT_FALSE(doc().isDirty());
    EXPECT_TRUE(controller->diskStamp().has_value());
    EXPECT_EQ(controller->recentFiles().paths().value(0), picture);
    EXPECT_FALSE(controller->isBusy());
    // The view draws from the document's canvas itself: opening makes no second buffer of the picture.
    QImage frame(controller->canvasView()->size(), QImage::Format_ARGB32_Premultiplied);
    controller->canvasView()->render(&frame);
    doc().canvas().withUnsafePixelBytes([&](std::span<const std::uint8_t> bytes) {
        EXPECT_EQ(controller->canvasView()->drawnImage().constBits(), bytes.data());
    });

    const QString noExtension = png(QStringLiteral("picture.data"), 9, 4);
    openAndWait(noExtension);
    EXPECT_EQ(doc().fileUrl(), QUrl::fromLocalFile(noExtension));
    EXPECT_EQ(doc().format(), ImageFormat::png);
    EXPECT_EQ(doc().canvas().width(), 9);

    const QString frames = write(QStringLiteral("moving.gif"), qv::image::test::gifFrames(3));
    openAndWait(frames);
    EXPECT_EQ(doc().fileUrl(), QUrl::fromLocalFile(frames));
    EXPECT_EQ(doc().canvas().width(), 1);

    // Busy: dropped at once.
    const PaintDocument* before = &doc();
    controller->setBusy(true);
    openAndWait(picture);
    EXPECT_EQ(&doc(), before);
    controller->setBusy(false);

    struct Failure {
        const char* name;
        QString path;
        QString message;
    };
    const QLocale locale = qv::L::locale();
    const Failure failures[] = {
        {"not an image", write(QStringLiteral("notes.png"), "plain words"), text("paint.alert.openFailed")},
        {"missing", folder.filePath(QStringLiteral("gone.png")), text("paint.alert.openFailed")},
        {"scan data cut, end marker kept",
         write(QStringLiteral("cut.jpg"), qv::image::test::jpegWithScanCut(qv::image::test::encoded(
                                              qv::image::test::patternImage(64, 48), ImageFormat::jpeg))),
         text("paint.alert.openFailed")},
        {"too large", write(QStringLiteral("huge.png"), qv::image::test::pngHeader(12000, 9000)),
         text("paint.alert.openTooLarge").arg(locale.toString(12000), locale.toString(9000), locale.toString(100))},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        questions->reset();
        const PaintDocument* kept = &doc();
        openAndWait(f.path);
        EXPECT_EQ(&doc(), kept);
        EXPECT_EQ(questions->asked, QStringList({QStringLiteral("error: ") + f.message}));
        EXPECT_FALSE(controller->isBusy());
    }
}

// A close question that stops an opening leaves the old document and shows nothing, even when the decoding
// finishes afterwards.
TEST_F(PaintWindowFilesTest, AStoppedOpeningChangesNothing)
{
    const QString picture = png(QStringLiteral("held.png"));
    auto latch = std::make_shared<QSemaphore>();
    readDocument = [latch](const QString& path) {
        latch->acquire();
        return qv::image::PaintFile::readDocument(path);
    };
    questions->onStopOpening = [](bool) { return reply(true); };
    const PaintDocument* before = &doc();
    bool done = false;
    (void)[](PaintWindowController * c, QString p, bool* d)->QCoro::Task<>
    {
        co_await c->open(QUrl::fromLocalFile(p));
        *d = true;
    }
    (controller.get(), picture, &done);
    ASSERT_TRUE(controller->isOpeningImage());
    QSignalSpy closed(controller.get(), &PaintWindowController::closed);
    controller->window()->close();
    ASSERT_TRUE(waitUntil([&] { return !closed.isEmpty(); }));
    EXPECT_EQ(questions->asked, QStringList({QStringLiteral("stop opening: close")}));
    latch->release();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(&doc(), before);
    EXPECT_EQ(doc().fileUrl(), std::nullopt);
    EXPECT_EQ(questions->asked.size(), 1);
    EXPECT_FALSE(controller->isShowingProgress());
}

// The recent files: a missing entry is forgotten, reported and alerted; every item is off while busy; clearing.
TEST_F(PaintWindowFilesTest, RecentFiles)
{
    const QString kept = png(QStringLiteral("kept.png"));
    const QString gone = folder.filePath(QStringLiteral("gone.png"));
    controller->setRecentFiles(qv::RecentFiles({gone, kept}));
    QSignalSpy reported(controller.get(), &PaintWindowController::recentFilesChanged);

    QMenu menu;
    controller->populateRecentFilesMenu(&menu);
    ASSERT_EQ(menu.actions().size(), 4);
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("gone.png"));
    EXPECT_TRUE(menu.actions()[2]->isSeparator());
    EXPECT_TRUE(menu.actions()[3]->isEnabled());
    controller->setBusy(true);
    controller->populateRecentFilesMenu(&menu);
    for (QAction* action : menu.actions())
        EXPECT_FALSE(action->isEnabled() && !action->isSeparator()) << action->text().toStdString();
    controller->setBusy(false);

    controller->populateRecentFilesMenu(&menu);
    menu.actions()[0]->trigger();
    ASSERT_TRUE(waitUntil([&] { return !questions->asked.isEmpty(); }));
    EXPECT_EQ(questions->asked, QStringList({QStringLiteral("error: ") + text("paint.alert.recentMissing")}));
    EXPECT_EQ(controller->recentFiles().paths(), QStringList({kept}));
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0][0].value<qv::RecentFiles>().paths(), QStringList({kept}));

    controller->populateRecentFilesMenu(&menu);
    menu.actions()[0]->trigger();
    ASSERT_TRUE(waitUntil([&] { return doc().fileUrl() == QUrl::fromLocalFile(kept); }));

    controller->populateRecentFilesMenu(&menu);
    menu.actions().last()->trigger();
    EXPECT_TRUE(controller->recentFiles().isEmpty());
    EXPECT_TRUE(reported.last()[0].value<qv::RecentFiles>().isEmpty());
}

// A recent file whose name is not UTF-8 is found by its own bytes and opens; its menu item shows the name as
// people read it.
TEST_F(PaintWindowFilesTest, RecentFileWhoseNameIsNotUtf8Opens)
{
    const QByteArray file = qv::FileNameCodec::encode(path(QStringLiteral("img"))) + "\xe9.png";
    // QTemporaryDir cannot remove names that are not UTF-8.
    const auto removeFile = qScopeGuard([&] { ::unlink(file.constData()); });
    const QByteArray bytes = qv::image::test::encoded(qv::image::test::patternImage(7, 5), ImageFormat::png);
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
    const QString name = qv::FileNameCodec::decode(file);
    controller->setRecentFiles(qv::RecentFiles({name}));

    QMenu menu;
    controller->populateRecentFilesMenu(&menu);
    ASSERT_FALSE(menu.actions().isEmpty());
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("img\uFFFD.png"));
    menu.actions()[0]->trigger();
    ASSERT_TRUE(waitUntil([&] { return doc().fileUrl() == QUrl::fromLocalFile(name) || !questions->asked.isEmpty(); }));
    EXPECT_TRUE(questions->asked.isEmpty()) << questions->asked.join(u'\n').toStdString();
    EXPECT_EQ(doc().canvas().width(), 7);
    EXPECT_EQ(controller->recentFiles().paths(), QStringList({name}));
}

// A new image comes after the question, at the settings' size; declining leaves everything as it was.
TEST_F(PaintWindowFilesTest, NewImageAfterTheQuestion)
{
    dirty();
    const PaintDocument* before = &doc();
    questions->onSave = [](QString) { return reply(SaveAnswer::cancel); };
    controller->perform(PaintCommand::newDocument);
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    EXPECT_EQ(&doc(), before);
    questions->onSave = [](QString) { return reply(SaveAnswer::dontSave); };
    controller->perform(PaintCommand::newDocument);
    ASSERT_TRUE(waitUntil([&] { return &doc() != before; }));
    EXPECT_EQ(doc().canvas().width(), 64);
    EXPECT_EQ(doc().canvas().height(), 48);
    EXPECT_FALSE(doc().isDirty());
    EXPECT_FALSE(controller->isBusy());
}

// What a drag brings, from its type and file names, and what its drop resolves to.
TEST(DroppedImageSourceRules, FormatAndResolve)
{
    using qv::paintapp::DroppedImageSource;
    const QByteArray pngBytes("png bytes");
    const QByteArray tiffBytes("tiff bytes");
    struct Case {
        const char* name;
        std::function<void(QMimeData&)> fill;
        std::optional<ImageFormat> format;
        std::optional<DroppedImageSource> source;
    };
    const Case cases[] = {
        {"second file, upper-case extension",
         [](QMimeData& d) {
             d.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/notes.txt")),
                        QUrl::fromLocalFile(QStringLiteral("/tmp/photo.JPG"))});
         },
         ImageFormat::jpeg, DroppedImageSource{DroppedImageSource::File{QStringLiteral("/tmp/photo.JPG")}}},
        {"files decide alone",
         [&](QMimeData& d) {
             d.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/notes.txt"))});
             d.setData(QStringLiteral("image/png"), pngBytes);
         },
         std::nullopt, std::nullopt},
        {"png before tiff",
         [&](QMimeData& d) {
             d.setData(QStringLiteral("image/tiff"), tiffBytes);
             d.setData(QStringLiteral("image/png"), pngBytes);
         },
         ImageFormat::png, DroppedImageSource{DroppedImageSource::Data{pngBytes, ImageFormat::png}}},
        {"an empty list is no files",
         [&](QMimeData& d) {
             d.setUrls({});
             d.setData(QStringLiteral("image/tiff"), tiffBytes);
         },
         ImageFormat::tiff, DroppedImageSource{DroppedImageSource::Data{tiffBytes, ImageFormat::tiff}}},
        {"remote files are not files",
         [&](QMimeData& d) {
             d.setUrls({QUrl(QStringLiteral("https://example.org/a.png"))});
             d.setData(QStringLiteral("image/png"), pngBytes);
         },
         ImageFormat::png, DroppedImageSource{DroppedImageSource::Data{pngBytes, ImageFormat::png}}},
        {"another machine's file is not a file here",
         [&](QMimeData& d) {
             d.setUrls({QUrl(QStringLiteral("file://server/share/a.png"))});
             d.setData(QStringLiteral("image/png"), pngBytes);
         },
         ImageFormat::png, DroppedImageSource{DroppedImageSource::Data{pngBytes, ImageFormat::png}}},
        {"localhost is here", [](QMimeData& d) { d.setUrls({QUrl(QStringLiteral("file://localhost/tmp/photo.png"))}); },
         ImageFormat::png, DroppedImageSource{DroppedImageSource::File{QStringLiteral("/tmp/photo.png")}}},
        {"nothing", [](QMimeData& d) { d.setText(QStringLiteral("words")); }, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        c.fill(data);
        EXPECT_EQ(DroppedImageSource::format(data), c.format);
        EXPECT_EQ(DroppedImageSource::resolve(data), c.source);
    }

    // Other image data is a promise of its first image type; types that name no image, or nothing known, are
    // skipped.
    struct Promised {
        const char* name;
        QStringList types;
        std::optional<ImageFormat> format;
        QStringList promised;
    };
    const Promised promised[] = {
        {"jpeg after a log",
         {QStringLiteral("text/x-log"), QStringLiteral("image/jpeg")},
         ImageFormat::jpeg,
         {QStringLiteral("image/jpeg")}},
        {"unknown type skipped",
         {QStringLiteral("application/x-no-such-type"), QStringLiteral("image/bmp")},
         ImageFormat::bmp,
         {QStringLiteral("image/bmp")}},
        {"no image", {QStringLiteral("text/x-log")}, std::nullopt, {}},
    };
    for (const Promised& c : promised) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        for (const QString& type : c.types)
            data.setData(type, QByteArray("bytes"));
        EXPECT_EQ(DroppedImageSource::format(data), c.format);
        const std::optional<DroppedImageSource> source = DroppedImageSource::resolve(data);
        ASSERT_EQ(source.has_value(), c.format.has_value());
        if (!source)
            continue;
        const auto* promise = std::get_if<DroppedImageSource::Promise>(&source->payload);
        ASSERT_NE(promise, nullptr);
        EXPECT_EQ(promise->format, *c.format);
        EXPECT_EQ(promise->receiver->fileTypes(), c.promised);
    }
}

namespace {

/// Drags `data` onto the window's content and drops it there, as the window system delivers it: whether the
/// drag was accepted.
bool dragAndDrop(QWidget* content, QMimeData* data)
{
    const QPoint at = content->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(content, &enter);
    if (!enter.isAccepted()) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(content, &leave);
        return false;
    }
    QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(content, &move);
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(content, &drop);
    return drop.isAccepted();
}

}  // namespace

// A drop opens into an untitled unchanged document, pastes into one with changes or a file, and is refused while
// the window is busy.
TEST_F(PaintWindowFilesTest, DropsOpenPasteOrAreRefused)
{
    auto* content = controller->window()->findChild<qv::paintapp::PaintDropView*>(QStringLiteral("paint.content"));
    ASSERT_NE(content, nullptr);
    const QByteArray bytes = qv::image::test::encoded(qv::image::test::patternImage(12, 9), ImageFormat::png);
    const auto pngData = [&] {
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/png"), bytes);
        return std::unique_ptr<QMimeData>(data);
    };

    // Opened: an untitled document that counts as changed.
    const PaintDocument* first = &doc();
    ASSERT_TRUE(dragAndDrop(content, pngData().get()));
    ASSERT_TRUE(waitUntil([&] { return &doc() != first; }));
    EXPECT_EQ(doc().canvas().width(), 12);
    EXPECT_EQ(doc().fileUrl(), std::nullopt);
    EXPECT_TRUE(doc().isDirty());
    EXPECT_FALSE(content->isTargeted());
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));

    // Pasted into the changed document, at the visible origin.
    const PaintDocument* second = &doc();
    const auto generation = doc().generation();
    ASSERT_TRUE(dragAndDrop(content, pngData().get()));
    ASSERT_TRUE(waitUntil([&] { return doc().generation() != generation || doc().selection().rect().width > 0; }));
    EXPECT_EQ(&doc(), second);
    EXPECT_EQ(doc().selection().rect(), (PixelRect{0, 0, 12, 9}));
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));

    // A file dropped onto a changed document is pasted as well.
    const QString file = png(QStringLiteral("dropped.png"), 5, 4);
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        ASSERT_TRUE(dragAndDrop(content, &data));
    }
    ASSERT_TRUE(waitUntil([&] { return doc().selection().rect() == PixelRect{0, 0, 5, 4}; }));
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));

    // Busy (a file loading): the drag is refused and nothing is highlighted.
    controller->setBusy(true);
    EXPECT_FALSE(dragAndDrop(content, pngData().get()));
    EXPECT_FALSE(content->isTargeted());
    controller->setBusy(false);
    // Nothing an image: refused.
    QMimeData words;
    words.setText(QStringLiteral("words"));
    EXPECT_FALSE(dragAndDrop(content, &words));
    EXPECT_TRUE(questions->asked.isEmpty());
}

using qv::paintapp::test::ScriptedPromise;

// JPEG data dropped from another program is received as a file in a private folder and opened from it.
TEST_F(PaintWindowFilesTest, DroppedJpegDataOpensThroughTheReceivedFile)
{
    auto* content = controller->window()->findChild<qv::paintapp::PaintDropView*>(QStringLiteral("paint.content"));
    ASSERT_NE(content, nullptr);
    QMimeData data;
    data.setData(QStringLiteral("image/jpeg"),
                 qv::image::test::encoded(qv::image::test::patternImage(16, 8), ImageFormat::jpeg));
    const PaintDocument* first = &doc();
    ASSERT_TRUE(dragAndDrop(content, &data));
    ASSERT_TRUE(waitUntil([&] { return &doc() != first; }));
    EXPECT_EQ(doc().canvas().width(), 16);
    EXPECT_EQ(doc().canvas().height(), 8);
    EXPECT_EQ(doc().fileUrl(), std::nullopt);
    EXPECT_TRUE(doc().isDirty());
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    EXPECT_TRUE(questions->asked.isEmpty());
    const QDir place(qv::FilePromiseReceiver::receivingFolder());
    EXPECT_TRUE(place.entryList({QStringLiteral("QuorvellePaint-drop-*")}, QDir::Dirs).isEmpty());
}

// A promised file delivered opens; one that fails, or misses its deadline, shows the open failure and leaves the
// document; the folder is private while it exists and gone afterwards; a reader that comes late changes nothing.
TEST_F(PaintWindowFilesTest, PromisedFilesDeliveredFailedOrLate)
{
    using qv::paintapp::DroppedImageSource;
    const QByteArray jpeg = qv::image::test::encoded(qv::image::test::patternImage(10, 6), ImageFormat::jpeg);
    const QString openFailed = QStringLiteral("error: ") + text("paint.alert.openFailed");
    controller->setPromiseDeadline(std::nullopt);

    // Delivered.
    auto delivered = std::make_shared<ScriptedPromise>();
    const PaintDocument* first = &doc();
    controller->handleDrop(DroppedImageSource{DroppedImageSource::Promise{delivered, ImageFormat::jpeg}});
    ASSERT_TRUE(waitUntil([&] { return !delivered->folder.isEmpty(); }));
    const QFileInfo folder(delivered->folder);
    EXPECT_TRUE(folder.fileName().startsWith(QStringLiteral("QuorvellePaint-drop-")));
    EXPECT_EQ(folder.permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                 | QFileDevice::ReadUser | QFileDevice::WriteUser
                                                 | QFileDevice::ExeUser);
    EXPECT_TRUE(controller->isBusy());
    delivered->deliver(jpeg);
    ASSERT_TRUE(waitUntil([&] { return &doc() != first && !controller->isBusy(); }));
    EXPECT_EQ(doc().canvas().width(), 10);
    EXPECT_FALSE(QFileInfo::exists(delivered->folder));

    // Failed: the pasted-into document stays as it is.
    const PaintDocument* second = &doc();
    const auto generation = doc().generation();
    auto failed = std::make_shared<ScriptedPromise>();
    controller->handleDrop(DroppedImageSource{DroppedImageSource::Promise{failed, ImageFormat::jpeg}});
    ASSERT_TRUE(waitUntil([&] { return !failed->folder.isEmpty(); }));
    failed->reader(std::nullopt, QStringLiteral("the sender went away"));
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    EXPECT_EQ(questions->asked, QStringList{openFailed});
    EXPECT_EQ(&doc(), second);
    EXPECT_EQ(doc().generation(), generation);
    EXPECT_FALSE(QFileInfo::exists(failed->folder));

    // Past its deadline (none to wait: it has passed at once); the late reader is ignored.
    questions->asked.clear();
    controller->setPromiseDeadline(0ms);
    auto late = std::make_shared<ScriptedPromise>();
    controller->handleDrop(DroppedImageSource{DroppedImageSource::Promise{late, ImageFormat::jpeg}});
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    EXPECT_EQ(questions->asked, QStringList{openFailed});
    ASSERT_FALSE(late->folder.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(late->folder));
    late->deliver(jpeg);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(&doc(), second);
    EXPECT_EQ(doc().generation(), generation);
    EXPECT_EQ(questions->asked, QStringList{openFailed});
}

// A dropped image the document refuses to paste as too large says so and changes nothing.
TEST_F(PaintWindowFilesTest, TooLargePastedDropIsRefused)
{
    using qv::paintapp::DroppedImageSource;
    dirty();
    const auto generation = doc().generation();
    const PaintDocument* before = &doc();
    const QByteArray wide =
        qv::image::test::encoded(qv::image::test::patternImage(PixelSize::maxSide + 1, 1), ImageFormat::png);
    controller->handleDrop(DroppedImageSource{DroppedImageSource::Data{wide, ImageFormat::png}});
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    const QLocale locale = qv::L::locale();
    EXPECT_EQ(questions->asked,
              QStringList{QStringLiteral("error: ") + text("paint.alert.sizeOutOfRange") + QStringLiteral(" / ")
                          + text("paint.alert.sizeOutOfRangeMessage")
                                .arg(locale.toString(1), locale.toString(PixelSize::maxSide), locale.toString(100))});
    EXPECT_EQ(&doc(), before);
    EXPECT_EQ(doc().generation(), generation);
    EXPECT_FALSE(doc().selection().hasSelection());
}
