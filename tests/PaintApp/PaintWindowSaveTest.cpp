// The paint window's output side: the save routine and its questions, Save As names and the format choice, and
// the document's file changed by another program.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "Common/WaitUntil.h"
#include "ImageFormats/ImageFormatSupport.h"
#include "ImageIO/ImageFixtures.h"
#include "ImageIO/PaintFile.h"
#include "ImageIO/PaintImageIO.h"
#include "PaintApp/PaintDocument.h"
#include "PaintApp/PaintDocumentWindow.h"
#include "PaintApp/PaintWindowController.h"
#include "PaintApp/SaveFormatAccessory.h"
#include "PaintApp/TransparencyScan.h"
#include "PaintText/QtTextRenderer.h"
#include "PaintWindowFixture.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCoreUI/SuiteFileDialog.h"
#include "QuorvelleCoreUI/WindowFrames.h"
#include "QvTestPaths.h"

using namespace qv::paint;
using namespace std::chrono_literals;
using qv::DiskChangeAnswer;
using qv::image::ImageFormatSupport;
using qv::paintapp::PaintDocument;
using qv::paintapp::PaintWindowController;
using qv::paintapp::PaintWindowQuestions;
using SaveChoice = PaintWindowQuestions::SaveChoice;
using Destination = PaintWindowController::SaveDestination;

namespace {

using qv::paintapp::test::reply;
using qv::paintapp::test::text;
using qv::test::waitUntil;

/// Moves a file's modification time by `seconds`, its size unchanged.
void touch(const QString& path, int seconds)
{
    struct stat st {};
    ASSERT_EQ(::stat(qv::FileNameCodec::encode(path).constData(), &st), 0);
    struct utimbuf times {
        st.st_atime, st.st_mtime + seconds
    };
    ASSERT_EQ(::utime(qv::FileNameCodec::encode(path).constData(), &times), 0);
}

/// One shown paint window on a 40 × 30 white image, its questions scripted, files in a folder of its own.
class PaintWindowSaveTest : public qv::paintapp::test::PaintWindowFixture {
public:
    void SetUp() override
    {
        PaintWindowFixture::SetUp();
        show(Canvas(40, 30, RGBA::white));
    }

    QByteArray read(const QString& file) const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void setPrimary(RGBA color)
    {
        ToolContext context = doc().context();
        context.primary = color;
        doc().setContext(context);
    }
    /// A fresh untitled document on `canvas`.
    void adopt(Canvas canvas) { controller->adopt(std::make_unique<PaintDocument>(std::move(canvas), 50, renderer)); }
    void saveAndWait(const Destination& destination)
    {
        controller->save(destination);
        ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    }
};

}  // namespace

// Each question of the save routine, its answer, and what it does to the file and to the failed-save count.
TEST_F(PaintWindowSaveTest, QuestionsInOrderAndTheirCount)
{
    const auto canvas = [](bool transparent) {
        Canvas made(40, 30, RGBA::white);
        // Off any coarse sampling grid: every pixel is looked at.
        if (transparent)
            made.setPixel(5, 7, RGBA{0, 0, 0, 128});
        return made;
    };
    struct Case {
        const char* name;
        ImageFormat format;
        bool transparent;
        bool answer;
        QStringList asked;
        bool written;
        int failed;
    };
    const QString transparencyLost = QStringLiteral("confirm: ") + text("paint.alert.transparencyLost");
    const Case cases[] = {
        {"jpeg over transparency, cancelled", ImageFormat::jpeg, true, false, {transparencyLost}, false, 1},
        {"jpeg over transparency, accepted", ImageFormat::jpeg, true, true, {transparencyLost}, true, 0},
        {"bmp over transparency, cancelled", ImageFormat::bmp, true, false, {transparencyLost}, false, 1},
        {"bmp opaque", ImageFormat::bmp, false, false, {}, true, 0},
        {"png keeps transparency", ImageFormat::png, true, false, {}, true, 0},
        {"tiff keeps transparency", ImageFormat::tiff, true, false, {}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        questions->reset();
        adopt(canvas(c.transparent));
        dirty();
        const qint64 failedBefore = controller->failedSaveCount();
        questions->onConfirm = [&](QString) { return reply(c.answer); };
        const QString file = path(QStringLiteral("case.") + ImageFormatSupport::fileExtension(c.format));
        QFile::remove(file);
        saveAndWait({QUrl::fromLocalFile(file), c.format});
        EXPECT_EQ(questions->asked, c.asked);
        EXPECT_EQ(QFileInfo::exists(file), c.written);
        EXPECT_EQ(doc().isDirty(), !c.written);
        EXPECT_EQ(controller->failedSaveCount() - failedBefore, c.failed);
    }

    // A format this system cannot write is refused before anything else.
    for (ImageFormat format : {ImageFormat::gif, ImageFormat::heic}) {
        if (ImageFormatSupport::canWrite(format))
            continue;
        SCOPED_TRACE(qPrintable(qv::rawString(format)));
        questions->reset();
        const qint64 failedBefore = controller->failedSaveCount();
        const QString file = path(QStringLiteral("refused.") + ImageFormatSupport::fileExtension(format));
        saveAndWait({QUrl::fromLocalFile(file), format});
        EXPECT_EQ(questions->asked, QStringList{QStringLiteral("error: ") + text("paint.alert.formatNotWritable")});
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_EQ(controller->failedSaveCount() - failedBefore, 1);
    }

    // A cancelled panel writes nothing and counts nothing.
    adopt(Canvas(40, 30, RGBA::white));
    questions->reset();
    const qint64 failedBefore = controller->failedSaveCount();
    controller->perform(PaintCommand::saveAs);
    ASSERT_TRUE(waitUntil([&] { return !questions->asked.isEmpty() && !controller->isBusy(); }));
    EXPECT_EQ(questions->asked, QStringList{QStringLiteral("save panel: ") + text("paint.untitled") + u".png"});
    EXPECT_EQ(controller->failedSaveCount(), failedBefore);
}

// Above the off-thread size the scan runs on the I/O pool over the shared canvas: its last pixel still counts, and
// the written file holds the picture as it was when the save began.
TEST_F(PaintWindowSaveTest, ALargeCanvasIsScannedAndWrittenFromTheSharedCanvas)
{
    for (bool transparent : {true, false}) {
        SCOPED_TRACE(transparent);
        Canvas large(2001, 2000, RGBA::white);
        ASSERT_GT(large.width() * large.height(), qv::paintapp::TransparencyScan::offThreadPixelCount);
        large.setPixel(2000, 1999, transparent ? RGBA{0, 0, 0, 0} : RGBA{1, 2, 3, 255});
        adopt(std::move(large));
        dirty();
        questions->reset();
        questions->onConfirm = [](QString) { return reply(true); };
        const QString file = path(QStringLiteral("large.bmp"));
        saveAndWait({QUrl::fromLocalFile(file), ImageFormat::bmp});
        EXPECT_EQ(questions->asked.size(), transparent ? 1 : 0);
        const auto written = qv::image::PaintFile::readImage(file);
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(written->width(), 2001);
        const auto& bytes = written->bytes();
        const std::size_t last = bytes.size() - 4;
        EXPECT_EQ(bytes[last + 3], 255);
        if (!transparent)
            EXPECT_EQ(bytes[last], 1);
        EXPECT_FALSE(doc().isDirty());
    }
}

// Saving onto a file of several frames asks first; so does a file changed on disk, whose answers reload, go on or
// stop.
TEST_F(PaintWindowSaveTest, FramesLostAndDiskChangeBeforeSavingOntoTheOwnFile)
{
    // An animated GIF under a PNG name: the document's own format is writable everywhere.
    const QString animated = write(QStringLiteral("animated.png"), qv::image::test::gifFrames(3));
    openAndWait(animated);
    ASSERT_EQ(doc().fileUrl(), QUrl::fromLocalFile(animated));
    setPrimary(RGBA{200, 0, 0, 255});
    dirty({0, 0});
    ASSERT_TRUE(doc().isDirty());
    const QString framesLost = QStringLiteral("confirm: ") + text("paint.alert.framesLost");
    questions->onConfirm = [](QString) { return reply(false); };
    controller->perform(PaintCommand::save);
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    EXPECT_EQ(questions->asked, QStringList{framesLost});
    EXPECT_EQ(controller->failedSaveCount(), 1);
    EXPECT_EQ(qv::image::PaintImageIO::frameCount(animated), 3);

    // Saved as one image after the question; the next save asks nothing.
    questions->reset();
    questions->onConfirm = [](QString) { return reply(true); };
    controller->perform(PaintCommand::save);
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    EXPECT_EQ(questions->asked, QStringList{framesLost});
    EXPECT_EQ(qv::image::PaintImageIO::frameCount(animated), 1);
    EXPECT_FALSE(doc().isDirty());
    EXPECT_EQ(controller->diskStamp(), qv::FileStamp::read(animated));

    // Changed behind the window's back.
    const QString changed = QStringLiteral("disk changed: animated.png");
    struct Case {
        const char* name;
        DiskChangeAnswer answer;
        bool written;
        int failed;
    };
    // The image is one pixel: each case paints it in a colour of its own.
    quint8 shade = 10;
    for (const Case c :
         {Case{"cancel", DiskChangeAnswer::cancel, false, 1}, Case{"keep mine", DiskChangeAnswer::keepMine, true, 0},
          Case{"reload", DiskChangeAnswer::reload, false, 0}}) {
        SCOPED_TRACE(c.name);
        questions->reset();
        setPrimary(RGBA{shade, 20, 30, 255});
        shade += 40;
        dirty({0, 0});
        ASSERT_TRUE(doc().isDirty());
        touch(animated, 10);
        const QByteArray before = read(animated);
        const PaintDocument* document = &doc();
        const qint64 failedBefore = controller->failedSaveCount();
        questions->onDiskChange = [&] { return c.answer; };
        controller->perform(PaintCommand::save);
        ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
        EXPECT_EQ(questions->asked, QStringList{changed});
        EXPECT_EQ(read(animated) != before, c.written);
        EXPECT_EQ(controller->failedSaveCount() - failedBefore, c.failed);
        // Reloading replaces the document with the file's, clean.
        EXPECT_EQ(&doc() != document, c.answer == DiskChangeAnswer::reload);
        EXPECT_EQ(doc().isDirty(), c.answer == DiskChangeAnswer::cancel);
    }
}

// After a save: the file, format, stamp and recent list; the dirty mark stays when the document moved meanwhile.
TEST_F(PaintWindowSaveTest, AfterSavingTheDocumentFollowsTheFile)
{
    dirty();
    const QString file = path(QStringLiteral("picture.bmp"));
    controller->save({QUrl::fromLocalFile(file), ImageFormat::bmp});
    // The write is under way: an edit now is not in the file.
    ASSERT_TRUE(controller->isBusy());
    dirty();
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    EXPECT_EQ(doc().fileUrl(), QUrl::fromLocalFile(file));
    EXPECT_EQ(doc().format(), ImageFormat::bmp);
    EXPECT_TRUE(doc().isDirty());
    EXPECT_EQ(controller->diskStamp(), qv::FileStamp::read(file));
    ASSERT_FALSE(controller->recentFiles().urls().isEmpty());
    EXPECT_EQ(controller->recentFiles().urls().first(), QUrl::fromLocalFile(file));
    EXPECT_EQ(qv::image::PaintImageIO::detectFormat(read(file)), ImageFormat::bmp);

    // Saved again with nothing moving: clean. A plain save keeps the document's format whatever the name says.
    const QString plain = path(QStringLiteral("no-extension"));
    saveAndWait({QUrl::fromLocalFile(plain), ImageFormat::png});
    EXPECT_FALSE(doc().isDirty());
    dirty();
    controller->perform(PaintCommand::save);
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    EXPECT_FALSE(doc().isDirty());
    EXPECT_EQ(qv::image::PaintImageIO::detectFormat(read(plain)), ImageFormat::png);
    EXPECT_EQ(controller->failedSaveCount(), 0);
}

// A write that fails says so, leaves the document dirty and whatever was at the destination as it was.
TEST_F(PaintWindowSaveTest, FailedWriteLeavesEverything)
{
    dirty();
    const QString saveFailed = QStringLiteral("error: ") + text("paint.alert.saveFailed");
    // Not writable by anyone, root included: a read-only file system.
    saveAndWait({QUrl::fromLocalFile(QStringLiteral("/proc/self/picture.png")), ImageFormat::png});
    EXPECT_EQ(questions->asked, QStringList{saveFailed});
    EXPECT_TRUE(doc().isDirty());
    EXPECT_EQ(doc().fileUrl(), std::nullopt);
    EXPECT_EQ(controller->failedSaveCount(), 1);
    EXPECT_TRUE(controller->recentFiles().urls().isEmpty());

    // A folder where the file would go is left alone.
    questions->reset();
    const QString occupied = path(QStringLiteral("occupied.png"));
    ASSERT_TRUE(QDir().mkpath(occupied + QStringLiteral("/inside")));
    saveAndWait({QUrl::fromLocalFile(occupied), ImageFormat::png});
    EXPECT_EQ(questions->asked, QStringList{saveFailed});
    EXPECT_TRUE(QFileInfo(occupied + QStringLiteral("/inside")).isDir());
    EXPECT_EQ(controller->failedSaveCount(), 2);
}

// Replacing a file in a folder the user may read but not write: the alert, the document still dirty and untitled,
// the old file and the folder as they were. Root may write anywhere, so the save then runs as nobody.
TEST_F(PaintWindowSaveTest, FailedWriteIntoAFolderTheUserCannotWrite)
{
    dirty();
    const QString locked = path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    const QString old = locked + QStringLiteral("/picture.png");
    const QByteArray oldBytes = qv::image::test::encoded(qv::image::test::patternImage(8, 6), ImageFormat::png);
    {
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(oldBytes), oldBytes.size());
    }
    // Readable and searchable by everyone, writable by no one but root.
    ASSERT_EQ(::chmod(qv::FileNameCodec::encode(folder.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(qv::FileNameCodec::encode(locked).constData(), 0555), 0);
    ASSERT_EQ(::chmod(qv::FileNameCodec::encode(old).constData(), 0644), 0);

    const bool root = ::geteuid() == 0;
    // Every thread of the process changes its effective user, the I/O pool's writer included.
    if (root)
        ASSERT_EQ(::seteuid(65534), 0);
    controller->save({QUrl::fromLocalFile(old), ImageFormat::png});
    const bool finished = waitUntil([&] { return !controller->isBusy(); });
    if (root)
        ASSERT_EQ(::seteuid(0), 0);
    ASSERT_TRUE(finished);

    EXPECT_EQ(questions->asked, QStringList{QStringLiteral("error: ") + text("paint.alert.saveFailed")});
    EXPECT_TRUE(doc().isDirty());
    EXPECT_EQ(doc().fileUrl(), std::nullopt);
    EXPECT_EQ(controller->failedSaveCount(), 1);
    EXPECT_TRUE(controller->recentFiles().urls().isEmpty());
    EXPECT_EQ(read(old), oldBytes);
    EXPECT_EQ(QDir(locked).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("picture.png")});
    ASSERT_EQ(::chmod(qv::FileNameCodec::encode(locked).constData(), 0755), 0);
}

// The panel's first name, the formats it offers, and the name fitted to the chosen format with its replace
// question.
TEST_F(PaintWindowSaveTest, SaveAsNames)
{
    questions->onConfirm = [](QString) { return reply(false); };
    const auto saveAs = [&](std::optional<ImageFormat> fixed, std::optional<SaveChoice> choice) {
        questions->reset();
        questions->onConfirm = [](QString) { return reply(false); };
        questions->onSavePanel = [choice](const PaintWindowQuestions::SavePanel&) { return choice; };
        if (fixed)
            controller->saveAsFormat(*fixed);
        else
            controller->paintSaveAs();
        ASSERT_TRUE(waitUntil([&] { return !questions->asked.isEmpty() && !controller->isBusy(); }));
    };

    saveAs(std::nullopt, std::nullopt);
    const auto& panel = questions->lastSavePanel;
    EXPECT_EQ(panel.name, text("paint.untitled") + u".png");
    EXPECT_EQ(panel.selected, ImageFormat::png);
    EXPECT_EQ(panel.formats.first(), ImageFormat::png);
    for (ImageFormat format : panel.formats)
        EXPECT_TRUE(ImageFormatSupport::canWrite(format));

    saveAs(ImageFormat::jpeg, std::nullopt);
    EXPECT_EQ(panel.name, text("paint.untitled") + u".jpg");
    EXPECT_EQ(panel.formats, QList<ImageFormat>{ImageFormat::jpeg});

    // A name without an image extension gets the chosen type's.
    saveAs(std::nullopt, SaveChoice{path(QStringLiteral("plain")), ImageFormat::bmp});
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("plain.bmp"))));
    EXPECT_EQ(doc().format(), ImageFormat::bmp);
    // A typed image extension wins over the chosen type.
    saveAs(std::nullopt, SaveChoice{path(QStringLiteral("typed.png")), ImageFormat::jpeg});
    EXPECT_EQ(qv::image::PaintImageIO::detectFormat(read(path(QStringLiteral("typed.png")))), ImageFormat::png);
    EXPECT_EQ(doc().format(), ImageFormat::png);
    // A fixed format fits the name.
    saveAs(ImageFormat::jpeg, SaveChoice{path(QStringLiteral("fixed.png")), ImageFormat::jpeg});
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("fixed.jpg"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("fixed.png"))));

    // A fitted name that exists is replaced only after the question.
    const QByteArray kept("kept");
    write(QStringLiteral("taken.bmp"), kept);
    const qint64 failedBefore = controller->failedSaveCount();
    saveAs(std::nullopt, SaveChoice{path(QStringLiteral("taken")), ImageFormat::bmp});
    EXPECT_EQ(questions->asked.last(),
              QStringLiteral("confirm: ") + text("paint.alert.replaceFitted").arg(u"taken.bmp"));
    EXPECT_EQ(read(path(QStringLiteral("taken.bmp"))), kept);
    EXPECT_EQ(controller->failedSaveCount(), failedBefore);
    questions->reset();
    questions->onConfirm = [](QString) { return reply(true); };
    questions->onSavePanel = [&](const PaintWindowQuestions::SavePanel&) {
        return std::optional(SaveChoice{path(QStringLiteral("taken")), ImageFormat::bmp});
    };
    controller->paintSaveAs();
    ASSERT_TRUE(waitUntil([&] { return questions->asked.size() == 2 && !controller->isBusy(); }));
    EXPECT_NE(read(path(QStringLiteral("taken.bmp"))), kept);
}

// Closing an untitled changed document with Save: one panel, the write, then the window may close; a save that
// fails keeps it open.
TEST_F(PaintWindowSaveTest, CloseQuestionWithSaving)
{
    struct Case {
        const char* name;
        QString chosen;
        bool allowed;
        QStringList asked;
    };
    const QString question = QStringLiteral("save: ") + text("paint.alert.unsavedMessage");
    const QString panel = QStringLiteral("save panel: ") + text("paint.untitled") + u".png";
    const Case cases[] = {
        {"saved", path(QStringLiteral("closing.png")), true, {question, panel}},
        {"failed",
         QStringLiteral("/proc/self/closing.png"),
         false,
         {question, panel, QStringLiteral("error: ") + text("paint.alert.saveFailed")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        adopt(Canvas(40, 30, RGBA::white));
        dirty();
        questions->reset();
        questions->onSave = [](QString) { return reply(PaintWindowQuestions::SaveAnswer::save); };
        questions->onSavePanel = [&](const PaintWindowQuestions::SavePanel&) {
            return std::optional(SaveChoice{c.chosen, ImageFormat::png});
        };
        std::optional<bool> allowed;
        (void)[](PaintWindowController * w, std::optional<bool> * out)->QCoro::Task<>
        {
            *out = co_await w->askBeforeClosing(false);
        }
        (controller.get(), &allowed);
        ASSERT_TRUE(waitUntil([&] { return allowed.has_value(); }));
        EXPECT_EQ(*allowed, c.allowed);
        EXPECT_EQ(questions->asked, c.asked);
        EXPECT_EQ(doc().isDirty(), !c.allowed);
    }
}

// Choosing a file type in the panel selects its format, fits the typed name to it and keeps that filter chosen.
TEST(SaveFormatAccessoryTest, FilterChangeRenamesTheFile)
{
    const QList<ImageFormat> formats{ImageFormat::png, ImageFormat::jpeg, ImageFormat::bmp};
    QFileDialog panel;
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    qv::paintapp::SaveFormatAccessory accessory(formats, ImageFormat::jpeg);
    accessory.attach(&panel);
    EXPECT_EQ(panel.nameFilters(), accessory.filters());
    EXPECT_EQ(panel.selectedNameFilter(), qv::paintapp::SaveFormatAccessory::filter(ImageFormat::jpeg));
    auto* field = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("holiday.jpg"));
    std::optional<ImageFormat> told;
    QObject::connect(&accessory, &qv::paintapp::SaveFormatAccessory::changed, [&](ImageFormat f) { told = f; });
    accessory.formatChanged(2);
    EXPECT_EQ(told, ImageFormat::bmp);
    EXPECT_EQ(accessory.selected(), ImageFormat::bmp);
    EXPECT_EQ(field->text(), QStringLiteral("holiday.bmp"));
    EXPECT_EQ(panel.selectedNameFilter(), qv::paintapp::SaveFormatAccessory::filter(ImageFormat::bmp));
    told.reset();
    accessory.formatChanged(3);
    EXPECT_EQ(told, std::nullopt);
    EXPECT_EQ(accessory.selected(), ImageFormat::bmp);
}

// The panel's format label and filters are said anew when the suite's language changes while it is open; the
// format chosen stays chosen.
TEST(SaveFormatAccessoryTest, TheFormatWordsFollowALanguageChange)
{
    const std::optional<QString> before = qv::L::preferredLanguage();
    const auto restore = qScopeGuard([&] {
        qv::L::setPreferredLanguage(before);
        qv::L::applyLocale();
    });
    for (const auto& [from, to] : {std::pair{QStringLiteral("pt-BR"), QStringLiteral("en")},
                                   std::pair{QStringLiteral("en"), QStringLiteral("pt-BR")}}) {
        SCOPED_TRACE(QString(from + QStringLiteral(" to ") + to).toStdString());
        qv::L::setPreferredLanguage(from);
        qv::L::applyLocale();
        QFileDialog panel;
        panel.setOption(QFileDialog::DontUseNativeDialog);
        panel.setAcceptMode(QFileDialog::AcceptSave);
        qv::paintapp::SaveFormatAccessory accessory({ImageFormat::png, ImageFormat::jpeg}, ImageFormat::jpeg);
        accessory.attach(&panel);
        qv::ui::followSuiteLocale(panel, [&](QFileDialog& p) { accessory.relabel(p); });
        const QString label = qv::L::string(QStringLiteral("paint.dialog.format"), to);
        ASSERT_NE(panel.labelText(QFileDialog::FileType), label);

        qv::L::setPreferredLanguage(to);
        qv::L::applyLocale();
        EXPECT_TRUE(qv::test::waitUntil([&] { return panel.labelText(QFileDialog::FileType) == label; }))
            << panel.labelText(QFileDialog::FileType).toStdString();
        EXPECT_EQ(panel.selectedNameFilter(), qv::paintapp::SaveFormatAccessory::filter(ImageFormat::jpeg));
        EXPECT_EQ(accessory.selected(), ImageFormat::jpeg);
    }
}

// Every pixel counts: a single one below full alpha anywhere, the last included.
TEST(TransparencyScanTest, EveryPixelCounts)
{
    const qv::image::PixelImage image = qv::image::test::solidImage(5000, 8, 9, 9, 9, 255);
    EXPECT_FALSE(qv::paintapp::TransparencyScan::hasTransparency(image));
    for (const auto& [x, y] : std::initializer_list<std::pair<int, int>>{{0, 0}, {1, 0}, {5, 7}, {4999, 7}}) {
        std::vector<std::uint8_t> bytes = image.bytes().toVector();
        bytes[std::size_t((y * image.width() + x) * 4 + 3)] = 254;
        auto changed = qv::image::PixelImage::make(image.width(), image.height(), std::move(bytes));
        ASSERT_TRUE(changed);
        EXPECT_TRUE(qv::paintapp::TransparencyScan::hasTransparency(*changed)) << x << "," << y;
    }
}

// The file changed by another program: a date or a size asks; Keep Mine stops asking, Cancel asks again; untitled
// and deleted files and a busy window never ask; a reload that fails keeps the stamp.
TEST_F(PaintWindowSaveTest, DiskChanges)
{
    const auto check = [&] {
        bool done = false;
        const bool busyBefore = controller->isBusy();
        (void)[](PaintWindowController * c, bool* d)->QCoro::Task<>
        {
            co_await c->checkDiskOnFocus();
            *d = true;
        }
        (controller.get(), &done);
        EXPECT_TRUE(waitUntil([&] { return done && controller->isBusy() == busyBefore; }));
    };
    const QString asked = QStringLiteral("disk changed: picture.png");

    check();
    EXPECT_TRUE(questions->asked.isEmpty()) << "untitled";

    const QString file = write(QStringLiteral("picture.png"),
                               qv::image::test::encoded(qv::image::test::patternImage(8, 6), ImageFormat::png));
    openAndWait(file);
    check();
    EXPECT_TRUE(questions->asked.isEmpty()) << "unchanged";

    // Date only: asks; cancel asks again next time.
    touch(file, 10);
    check();
    EXPECT_EQ(questions->asked, QStringList{asked});
    check();
    EXPECT_EQ(questions->asked, QStringList({asked, asked}));
    // Keep mine: not again until the file changes again.
    questions->reset();
    questions->onDiskChange = [] { return DiskChangeAnswer::keepMine; };
    check();
    check();
    EXPECT_EQ(questions->asked, QStringList{asked});
    // Size only, the date put back.
    questions->reset();
    {
        struct stat st {};
        ASSERT_EQ(::stat(qv::FileNameCodec::encode(file).constData(), &st), 0);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("x");
        f.close();
        struct utimbuf times {
            st.st_atime, st.st_mtime
        };
        ASSERT_EQ(::utime(qv::FileNameCodec::encode(file).constData(), &times), 0);
    }
    questions->onDiskChange = [] { return DiskChangeAnswer::cancel; };
    check();
    EXPECT_EQ(questions->asked, QStringList{asked});

    // Busy: not asked now.
    questions->reset();
    controller->setBusy(true);
    check();
    controller->setBusy(false);
    EXPECT_TRUE(questions->asked.isEmpty());

    // A reload that cannot read the file keeps the document and the stamp, so the question comes back.
    questions->reset();
    const auto stamp = controller->diskStamp();
    const PaintDocument* document = &doc();
    write(QStringLiteral("picture.png"), QByteArray("not an image any more"));
    questions->onDiskChange = [] { return DiskChangeAnswer::reload; };
    check();
    EXPECT_EQ(questions->asked, QStringList({asked, QStringLiteral("error: ") + text("paint.alert.openFailed")}));
    EXPECT_EQ(&doc(), document);
    EXPECT_EQ(controller->diskStamp(), stamp);

    // Deleted: never asks.
    questions->reset();
    QFile::remove(file);
    check();
    EXPECT_TRUE(questions->asked.isEmpty());
}

namespace {

/// Runs a command to its end and answers whether it succeeded.
bool runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace

// Coming back from another program checks the file: the user leaves for another window, the file changes meanwhile,
// and activating the paint window again asks through the window's questions.
TEST_F(PaintWindowSaveTest, ComingBackFromAnotherProgramAsksAboutTheChangedFile)
{
    const QString file = write(QStringLiteral("picture.png"),
                               qv::image::test::encoded(qv::image::test::patternImage(8, 6), ImageFormat::png));
    openAndWait(file);
    const QString paintWindow = QString::number(controller->window()->winId());
    ASSERT_TRUE(runTool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-a"), paintWindow}));
    ASSERT_TRUE(waitUntil([] { return qGuiApp->applicationState() == Qt::ApplicationActive; }));

    QProcess other;
    const auto stopOther = qScopeGuard([&] {
        other.kill();
        other.waitForFinished(10000);
    });
    other.start(QV_TESTWIN_PATH, {QStringLiteral("--title"), QStringLiteral("Elsewhere")});
    QString otherWindow;
    ASSERT_TRUE(waitUntil([&] {
        while (other.canReadLine()) {
            const QString line = QString::fromUtf8(other.readLine()).trimmed();
            if (line.startsWith(QStringLiteral("mapped ")))
                otherWindow = line.section(u' ', 1);
        }
        return !otherWindow.isEmpty();
    }));
    const auto leave = [&] {
        return runTool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-a"), otherWindow})
               && waitUntil([] { return qGuiApp->applicationState() != Qt::ApplicationActive; });
    };
    const auto comeBack = [&] {
        return runTool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-a"), paintWindow})
               && waitUntil([] { return qGuiApp->applicationState() == Qt::ApplicationActive; });
    };
    const QString asked = QStringLiteral("disk changed: picture.png");

    // Unchanged: nothing asked.
    ASSERT_TRUE(leave());
    ASSERT_TRUE(comeBack());
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    EXPECT_TRUE(questions->asked.isEmpty());

    // Changed while away: asked once the window is active again; keeping mine stops the question.
    ASSERT_TRUE(leave());
    touch(file, 10);
    questions->onDiskChange = [] { return DiskChangeAnswer::keepMine; };
    ASSERT_TRUE(comeBack());
    ASSERT_TRUE(waitUntil([&] { return !questions->asked.isEmpty() && !controller->isBusy(); }));
    EXPECT_EQ(questions->asked, QStringList{asked});
    EXPECT_TRUE(questions->lastHadWindow);
    EXPECT_EQ(controller->diskStamp(), qv::FileStamp::read(file));

    questions->reset();
    ASSERT_TRUE(leave());
    ASSERT_TRUE(comeBack());
    ASSERT_TRUE(waitUntil([&] { return !controller->isBusy(); }));
    EXPECT_TRUE(questions->asked.isEmpty());
}
