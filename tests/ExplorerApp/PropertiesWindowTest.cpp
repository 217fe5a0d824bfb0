#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "Common/WaitUntil.h"
#include "ExplorerApp/PropertiesModel.h"
#include "ExplorerApp/PropertiesWindow.h"
#include "ExplorerApp/PropertiesWindowController.h"
#include "ExplorerCore/ByteCountText.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "PropertiesTestSupport.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::explorerapp {

namespace {

using explorer::FileEntry;
using Field = PropertiesModel::Field;
using test::PatchedFileSystem;

std::unique_ptr<PropertiesWindowController> openedProperties(const QString& path, std::shared_ptr<PatchedFileSystem> fs,
                                                             PropertiesWindowController::Services services = {})
{
    if (!services.fs)
        services = test::propertiesServices(fs);
    auto controller = std::make_unique<PropertiesWindowController>(path, std::move(services));
    // A job of the pool may have ended before its answer is awaited, so loading can end inside the constructor.
    EXPECT_TRUE(qv::test::waitUntil([&] { return !controller->isLoading(); }));
    return controller;
}

}  // namespace

TEST(PropertiesModelTest, PermissionText)
{
    const test::OffscreenLogs logs;
    const std::pair<int, const char*> cases[] = {
        {0755, "rwxr-xr-x (755)"}, {0644, "rw-r--r-- (644)"}, {04755, "rwxr-xr-x (755)"},
        {044, "---r--r-- (44)"},   {0, "--------- (0)"},      {0100600, "rw------- (600)"},
    };
    for (const auto& [mode, text] : cases)
        EXPECT_EQ(PropertiesModel::permissionText(mode), QString::fromLatin1(text)) << mode;
}

TEST(PropertiesModelTest, AnnouncesOnlyRealChangesAndStartsFromThePath)
{
    const test::OffscreenLogs logs;
    PropertiesModel model(u"/a/b/caf\u00e9"_qs);
    EXPECT_EQ(model.name(), u"caf\u00e9"_qs);
    EXPECT_EQ(model.location(), u"/a/b"_qs);
    QSignalSpy changed(&model, &PropertiesModel::changed);
    model.setKind(u"Folder"_qs);
    model.setKind(u"Folder"_qs);
    model.setTags({u"x"_qs});
    model.setTags({u"x"_qs});
    model.setInheritedTemplate(explorer::ResolvedFolderTemplate{explorer::FolderTemplate::music, u"/a"_qs, {}});
    model.setInheritedTemplate(explorer::ResolvedFolderTemplate{explorer::FolderTemplate::music, u"/a"_qs, {}});
    model.sizeGeneration += 1;
    model.onSetHidden = [](bool) {};
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(changed[0][0].value<Field>(), Field::kind);
    EXPECT_EQ(changed[2][0].value<Field>(), Field::inheritedTemplate);
}

// The loading table: what each kind of item fills in, with every read of the file system off the window's thread.
TEST(PropertiesLoadingTest, FoldersFilesOfUnknownSizeAndUnreadableOwners)
{
    const test::OffscreenLogs logs;
    auto fs = std::make_shared<PatchedFileSystem>();
    fs->fake.setOnEntry(test::failOnGuiThread());
    fs->fake.add(u"/r/f\u00f6lder/a"_qs, false, 1000);
    fs->fake.add(u"/r/f\u00f6lder/sub/b"_qs, false, 500);
    fs->fake.add(u"/r/stream"_qs, false, 0);
    fs->patches.insert(u"/r/stream"_qs, [](FileEntry& e) {
        e.size.reset();
        e.tags = QStringList{u"red"_qs, u"work"_qs};
    });
    fs->fake.setAttributes({0640, std::nullopt, u"staff"_qs}, u"/r/stream"_qs);

    const auto folder = openedProperties(u"/r/f\u00f6lder"_qs, fs);
    PropertiesModel& m = folder->model();
    EXPECT_EQ(m.name(), u"f\u00f6lder"_qs);
    EXPECT_FALSE(m.canChangeDefaultApp());
    EXPECT_TRUE(m.canChangeIcon());
    EXPECT_FALSE(m.canCustomize()) << "no template store was given";
    EXPECT_FALSE(m.showsDetailsTab());
    ASSERT_TRUE(qv::test::waitUntil([&] { return !m.isMeasuring(); }));
    EXPECT_EQ(m.sizeText(), explorer::ByteCountText::text(1500, L::locale()));
    EXPECT_EQ(m.containsText(), L::string(u"explorer.properties.containsValue"_qs)
                                    .arg(L::count(u"explorer.properties.containsFiles"_qs, 2, L::locale()),
                                         L::count(u"explorer.properties.containsFolders"_qs, 1, L::locale())));

    const auto stream = openedProperties(u"/r/stream"_qs, fs);
    PropertiesModel& s = stream->model();
    EXPECT_TRUE(s.sizeText().isEmpty()) << "a file without a known size shows none";
    EXPECT_FALSE(s.isMeasuring());
    EXPECT_EQ(s.tags(), (QStringList{u"red"_qs, u"work"_qs}));
    EXPECT_EQ(s.permissions(), u"rw-r----- (640)"_qs);
    EXPECT_TRUE(s.owner().isEmpty()) << "an owner the system cannot name";
    EXPECT_EQ(s.group(), u"staff"_qs);
    EXPECT_TRUE(s.canChangeDefaultApp());
    EXPECT_FALSE(s.canChangeIcon());
    EXPECT_FALSE(s.failure());
}

TEST(PropertiesLoadingTest, AVanishedItemShowsTheFailureWithItsPathsNameAndLocation)
{
    const test::OffscreenLogs logs;
    auto fs = std::make_shared<PatchedFileSystem>();
    fs->fake.setOnEntry(test::failOnGuiThread());
    const auto controller = openedProperties(u"/gone/n\u00e3o est\u00e1"_qs, fs);
    const PropertiesModel& m = controller->model();
    EXPECT_EQ(controller->failureKey(), u"explorer.opError.sourceDisappeared"_qs);
    EXPECT_EQ(m.failure(), L::string(u"explorer.opError.sourceDisappeared"_qs));
    EXPECT_EQ(m.name(), u"n\u00e3o est\u00e1"_qs);
    EXPECT_EQ(m.location(), u"/gone"_qs);
    EXPECT_TRUE(m.kind().isEmpty());
    EXPECT_FALSE(m.flagsLoaded());
    EXPECT_FALSE(controller->isBusy());
}

// An image offers its Details tab at once; the lines come when the metadata probe has answered.
TEST(PropertiesLoadingTest, AnImageShowsItsDetailsTabAtOnceAndItsLinesLater)
{
    const test::OffscreenLogs logs;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString image = dir.filePath(u"photo\nline.png"_qs);
    QImage pixels(7, 5, QImage::Format_RGB32);
    pixels.fill(Qt::red);
    ASSERT_TRUE(pixels.save(image, "PNG"));
    auto services = test::propertiesServices(std::make_shared<explorer::DiskFileSystem>());
    services.metadata.probe = QString(METADATA_PROBE_PATH);
    PropertiesWindowController controller(image, services);
    const PropertiesModel& m = controller.model();
    std::optional<bool> linesWhenOffered;
    QObject::connect(&m, &PropertiesModel::changed, [&](Field field) {
        if (field == Field::showsDetailsTab)
            linesWhenOffered = m.detailsLoaded();
    });
    ASSERT_TRUE(qv::test::waitUntil([&] { return !controller.isLoading(); }));
    EXPECT_TRUE(m.showsDetailsTab());
    EXPECT_EQ(linesWhenOffered, false) << "the tab is offered before its lines are read";
    EXPECT_TRUE(m.flagsLoaded());
    EXPECT_FALSE(m.modified().isEmpty());
    EXPECT_FALSE(m.permissions().isEmpty());
    ASSERT_TRUE(qv::test::waitUntil([&] { return m.detailsLoaded(); }));
    QStringList labels;
    for (const auto& line : m.details())
        labels.append(line.labelKey);
    EXPECT_TRUE(labels.contains(u"explorer.details.dimensions"_qs)) << labels.join(u',').toStdString();
    EXPECT_FALSE(m.detailsFailure());

    // Without a probe to ask, the tab says why instead of "no details".
    services.metadata.probe = dir.filePath(u"nowhere"_qs);
    PropertiesWindowController unprobed(image, services);
    ASSERT_TRUE(qv::test::waitUntil([&] { return unprobed.model().detailsLoaded(); }));
    EXPECT_TRUE(unprobed.model().details().isEmpty());
    EXPECT_EQ(unprobed.model().detailsFailure(), L::string(u"explorer.properties.detailsFailure"_qs));
    const auto* failure = unprobed.window()->findChild<QLabel*>(u"explorer.properties.detailsFailure"_qs);
    ASSERT_NE(failure, nullptr);
    EXPECT_FALSE(failure->isHidden());
    EXPECT_EQ(failure->text(), L::string(u"explorer.properties.detailsFailure"_qs));
    EXPECT_TRUE(unprobed.window()->findChild<QLabel*>(u"explorer.properties.noDetails"_qs)->isHidden());
}

// The tally of a big tree grows while it runs and ends at the sum.
TEST(PropertiesLoadingTest, TheTallyOfTenThousandFilesGrowsAndEndsAtTheSum)
{
    const test::OffscreenLogs logs;
    auto fs = std::make_shared<PatchedFileSystem>();
    fs->fake.setOnEntry(test::failOnGuiThread());
    qint64 sum = 0;
    for (int folder = 0; folder < 100; ++folder) {
        for (int file = 0; file < 100; ++file) {
            const qint64 size = folder * 100 + file + 1;
            fs->fake.add(u"/t/d%1/f%2"_qs.arg(folder).arg(file), false, size);
            sum += size;
        }
    }
    auto services = test::propertiesServices(fs);
    // Every look at the clock is a second later: each listed folder reports.
    auto ticks = std::make_shared<std::atomic<int>>(0);
    services.tallyClock = [ticks] { return std::chrono::steady_clock::time_point(std::chrono::seconds(++*ticks)); };
    PropertiesWindowController controller(u"/t"_qs, services);
    QStringList seen;
    QObject::connect(&controller.model(), &PropertiesModel::changed, [&](Field field) {
        if (field == Field::containsText && controller.model().isMeasuring())
            seen.append(controller.model().containsText());
    });
    ASSERT_TRUE(qv::test::waitUntil([&] { return !controller.isBusy(); }));
    EXPECT_GE(seen.size(), 2) << "the window showed the tally growing";
    EXPECT_EQ(controller.model().sizeText(), explorer::ByteCountText::text(sum, L::locale()));
    EXPECT_EQ(controller.model().containsText(),
              L::string(u"explorer.properties.containsValue"_qs)
                  .arg(L::count(u"explorer.properties.containsFiles"_qs, 10000, L::locale()),
                       L::count(u"explorer.properties.containsFolders"_qs, 100, L::locale())));
    EXPECT_FALSE(controller.model().isMeasuring());
}

TEST(PropertiesLoadingTest, ClosingMidTallyStopsEveryModelWriteAndAnnouncesTheCloseOnce)
{
    const test::OffscreenLogs logs;
    auto fs = std::make_shared<PatchedFileSystem>();
    for (int folder = 0; folder < 50; ++folder)
        fs->fake.add(u"/slow/d%1/f"_qs.arg(folder), false, 10);
    fs->fake.setDelay(std::chrono::milliseconds(20));
    PropertiesWindowController controller(u"/slow"_qs, test::propertiesServices(fs));
    ASSERT_TRUE(qv::test::waitUntil([&] { return controller.model().isMeasuring(); }));
    QSignalSpy closed(&controller, &PropertiesWindowController::closed);
    QSignalSpy measured(&controller, &PropertiesWindowController::measured);
    controller.window()->show();
    controller.window()->close();
    QList<Field> after;
    QObject::connect(&controller.model(), &PropertiesModel::changed, [&](Field field) { after.append(field); });
    ASSERT_TRUE(closed.wait(30000));
    // Every job of the pool has ended, and what it posted back has been delivered.
    ioThreadPool().waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(measured.count(), 0);
    EXPECT_FALSE(after.contains(Field::sizeText));
    EXPECT_FALSE(after.contains(Field::isMeasuring));
    EXPECT_FALSE(controller.model().isMeasuring());
}

// Screen fitting with an injected screen: no refit while the mouse button is held, one after its release; a
// window taller than the screen allows shrinks to it, 20 points below the top; a shorter one grows to its content.
TEST(PropertiesFittingTest, RefitsAfterTheButtonIsReleasedAndFollowsTheHeightRules)
{
    const test::OffscreenLogs logs;
    auto fs = std::make_shared<PatchedFileSystem>();
    fs->fake.add(u"/f/file"_qs, false, 3);
    auto services = test::propertiesServices(fs);
    QRect screen(0, 0, 1600, 2000);
    Qt::MouseButtons buttons = Qt::LeftButton;
    int looks = 0;
    services.availableGeometry = [&screen](const QWidget&) { return std::optional(screen); };
    services.mouseButtons = [&] {
        ++looks;
        return buttons;
    };
    services.buttonPoll = std::chrono::milliseconds(1);
    const auto controller = openedProperties(u"/f/file"_qs, fs, services);
    QWidget* window = controller->window();
    const QSize natural = *controller->naturalContentSize();
    ASSERT_GT(natural.height(), 100);
    QSignalSpy fitted(controller.get(), &PropertiesWindowController::fitted);

    screen = QRect(0, 0, 1600, natural.height() / 2 + 40);
    window->show();
    controller->screenChanged();
    ASSERT_TRUE(qv::test::waitUntil([&] { return looks >= 4; }));
    EXPECT_EQ(fitted.count(), 0) << "not resized under the pointer";
    buttons = Qt::NoButton;
    ASSERT_TRUE(fitted.wait(30000));
    EXPECT_EQ(fitted.count(), 1);
    const int limit = screen.height() - 40;
    EXPECT_EQ(window->frameGeometry().height(), limit);
    EXPECT_EQ(window->frameGeometry().top(), screen.top() + 20);

    // Room again: a display change without a drag refits at once, growing to the content.
    screen = QRect(0, 0, 1600, 2000);
    controller->screenChanged();
    EXPECT_EQ(fitted.count(), 2) << window->frameGeometry().height() << " natural " << natural.height();
    EXPECT_EQ(window->geometry().height(), natural.height());

    // A window already taller than its content, within the limit, keeps its height.
    window->setGeometry(window->geometry().adjusted(0, 0, 0, 50));
    const int taller = window->frameGeometry().height();
    controller->screenChanged();
    EXPECT_EQ(window->frameGeometry().height(), taller);
}

// As the window lays out, in both languages, the dates and the Open with button show whole: the window is as wide as
// what it shows, not as Qt's hint of its scroll areas.
TEST(PropertiesFittingTest, TheDatesAndTheOpenWithButtonShowWholeInBothLanguages)
{
    const test::OffscreenLogs logs;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(u"notes.txt"_qs);
    {
        QFile notes(file);
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("notes");
    }
    const QLocale before;
    for (const char* language : {"en", "pt-BR"}) {
        SCOPED_TRACE(language);
        L::setPreferredLanguage(QString::fromLatin1(language));
        QLocale::setDefault(QLocale(QString::fromLatin1(language)));
        auto services = test::propertiesServices(std::make_shared<explorer::DiskFileSystem>());
        services.defaultApplication = [](const QString&) { return std::pair<QString, bool>{u"Text Editor"_qs, true}; };
        PropertiesWindowController controller(file, services);
        ASSERT_TRUE(qv::test::waitUntil([&] { return !controller.isLoading() && controller.model().flagsLoaded(); }));
        QWidget* window = controller.window();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        const auto* area = window->findChild<QScrollArea*>(u"explorer.properties.tab.general"_qs);
        ASSERT_NE(area, nullptr);
        QStringList shown{u"explorer.properties.value.modified"_qs, u"explorer.properties.value.accessed"_qs,
                          u"explorer.properties.changeApp"_qs};
        // Not every file system keeps a creation date.
        if (!controller.model().created().isEmpty())
            shown.append(u"explorer.properties.value.created"_qs);
        for (const QString& name : shown) {
            SCOPED_TRACE(name.toStdString());
            const QWidget* widget = window->findChild<QWidget*>(name);
            ASSERT_NE(widget, nullptr);
            EXPECT_TRUE(widget->isVisible());
            EXPECT_GE(widget->width(), widget->sizeHint().width());
            // Inside the scroll area's view, which lies inside the window.
            const QRect placed(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
            EXPECT_TRUE(area->viewport()->rect().contains(placed))
                << "placed at " << placed.x() << "+" << placed.width() << " in " << area->viewport()->width();
            const QRect inWindow(widget->mapTo(window, QPoint(0, 0)), widget->size());
            EXPECT_TRUE(window->rect().contains(inWindow))
                << "placed at " << inWindow.x() << "+" << inWindow.width() << " in " << window->width();
        }
    }
    L::setPreferredLanguage(std::nullopt);
    QLocale::setDefault(before);
}

TEST(PropertiesWindowKeysTest, SuperWAndEscapeCloseAndEscapeInAFieldOnlyEndsTheEdit)
{
    const test::OffscreenLogs logs;
    auto fs = std::make_shared<PatchedFileSystem>();
    fs->fake.add(u"/k/file"_qs, false, 3);
    const auto controller = openedProperties(u"/k/file"_qs, fs);
    PropertiesWindow* window = controller->window();

    window->show();
    QTest::keyClick(window, Qt::Key_W, Qt::MetaModifier | Qt::ShiftModifier);
    EXPECT_TRUE(window->isVisible()) << "Super+Shift+W is no close key";
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(window->isVisible());
    QTest::keyClick(window, Qt::Key_W, Qt::MetaModifier);
    EXPECT_FALSE(window->isVisible());

    window->show();
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());

    auto* field = new QLineEdit(window);
    field->setObjectName(u"test.field"_qs);
    window->show();
    window->activateWindow();
    field->setFocus();
    ASSERT_TRUE(qv::test::waitUntil([&] { return field->hasFocus(); }));
    QTest::keyClicks(field, u"abc"_qs);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible()) << "the edit ended, the window stays";
    EXPECT_FALSE(field->hasFocus());
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

}  // namespace qv::explorerapp
