#include <unistd.h>
#include <fcntl.h>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ExplorerApp/ExternalApps.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/SharePicker.h"
#include "ExplorerCore/ExplorerSettings.h"
#include "ExplorerCore/TextContent.h"
#include "ListCommandTestSupport.h"
#include "Platform/FileNameCodec.h"
#include "PlatformGSettings/GSettingsFixture.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"

namespace {

using qv::explorer::ClipboardMode;
using qv::explorer::CommandID;
using qv::explorer::ContentClass;
using qv::explorer::FileEntry;
using qv::explorer::GroupField;
using qv::explorer::MenuTarget;
using qv::explorer::OpenTarget;
using qv::explorer::SelectionKind;
using qv::explorerapp::ListViewController;
using qv::test::ListCommandBench;
using qv::test::listCommandEntry;

TEST(ListCommands, TagGroupDuplicatesAreCountedListedAndOperatedOnOnce)
{
    ListCommandBench bench;
    qv::explorer::ExplorerSettings settings;
    settings.groupField = GroupField::tags;
    bench.list->applyPresentation(settings);
    bench.showEntries({listCommandEntry(QStringLiteral("/s/both"), false, std::nullopt, {"Red", "Blue"}),
                       listCommandEntry(QStringLiteral("/s/plain"))});
    bench.list->selectEverything();
    ASSERT_EQ(bench.list->selection().selected().size(), 3u);
    const QStringList paths = bench.list->selectedPaths();
    EXPECT_EQ(QSet<QString>(paths.begin(), paths.end()),
              (QSet<QString>{QStringLiteral("/s/both"), QStringLiteral("/s/plain")}));
    EXPECT_EQ(paths.size(), 2);
    EXPECT_EQ(bench.list->selectedEntries().size(), 2);
    EXPECT_EQ(bench.list->selectionKind(), SelectionKind::Value(SelectionKind::Files{2}));
    bench.list->perform(CommandID::copy);
    EXPECT_EQ(bench.list->clipboard().urls().size(), 2);
}

TEST(ListCommands, SelectionKindsOfFoldersVolumesPackagesAndMixes)
{
    // A folder directly inside a mount parent is a volume; "/mnt" is one on every system.
    struct Case {
        const char* name;
        QList<FileEntry> entries;
        SelectionKind::Value kind;
    };
    FileEntry package = listCommandEntry(QStringLiteral("/f/App.app"), true);
    package.isPackage = true;
    const Case cases[] = {
        {"a folder in a mount parent", {listCommandEntry(QStringLiteral("/mnt/stick"), true)}, SelectionKind::Volume{}},
        {"the same folder elsewhere", {listCommandEntry(QStringLiteral("/f/stick"), true)}, SelectionKind::Folder{}},
        {"the root", {listCommandEntry(QStringLiteral("/"), true)}, SelectionKind::Volume{}},
        {"a package is a file", {package}, SelectionKind::Files{1}},
        {"a folder and a file",
         {listCommandEntry(QStringLiteral("/f/dir"), true), listCommandEntry(QStringLiteral("/f/x.txt"))},
         SelectionKind::Mixed{2, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListCommandBench bench;
        bench.showEntries(c.entries);
        bench.list->selectEverything();
        EXPECT_EQ(bench.list->selectionKind(), c.kind);
    }
}

TEST(ListCommands, ContentClassesOfTheSelection)
{
    ListCommandBench bench;
    bench.showEntries({listCommandEntry(QStringLiteral("/f/dir"), true), listCommandEntry(QStringLiteral("/f/nothing")),
                       listCommandEntry(QStringLiteral("/f/p.png"), false, QStringLiteral("image/png")),
                       listCommandEntry(QStringLiteral("/f/m.mp4"), false, QStringLiteral("video/mp4"))});
    bench.selectNames({QStringLiteral("dir"), QStringLiteral("nothing")});
    EXPECT_EQ(bench.list->selectionContentClasses(), QSet<ContentClass>{ContentClass::other});
    bench.selectNames({QStringLiteral("p.png"), QStringLiteral("m.mp4")});
    EXPECT_EQ(bench.list->selectionContentClasses(), (QSet<ContentClass>{ContentClass::image, ContentClass::video}));
}

TEST(ListCommands, TheCommandTableOpensAndAsksTheWindow)
{
    ListCommandBench bench;
    bench.fs->add(QStringLiteral("/f/sub"), true);
    bench.fs->add(QStringLiteral("/f/a.txt"), false, 1);
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
    QSignalSpy opened(bench.list.get(), &ListViewController::openRequested);
    QSignalSpy inTarget(bench.list.get(), &ListViewController::openInTargetRequested);
    QSignalSpy properties(bench.list.get(), &ListViewController::propertiesRequested);
    QSignalSpy eject(bench.list.get(), &ListViewController::ejectRequested);

    // Nothing selected: nothing to open or rename; properties of the shown folder.
    bench.list->perform(CommandID::open);
    bench.list->perform(CommandID::rename);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(bench.list->isRenaming());
    bench.list->perform(CommandID::properties);
    ASSERT_EQ(properties.size(), 1);
    EXPECT_EQ(properties[0][0].toString(), QStringLiteral("/f"));

    // The terminal: the shown folder for files, the folder itself for a folder.
    bench.selectNames({QStringLiteral("a.txt")});
    bench.list->perform(CommandID::openInTerminal);
    bench.selectNames({QStringLiteral("sub")});
    bench.list->perform(CommandID::openInTerminal);
    bench.list->perform(CommandID::openInTerminal, MenuTarget::emptyArea(QStringLiteral("/f")));
    EXPECT_EQ(bench.terminals, (QStringList{QStringLiteral("/f"), QStringLiteral("/f/sub"), QStringLiteral("/f")}));

    bench.list->perform(CommandID::openNewTab);
    bench.list->perform(CommandID::openNewWindow);
    ASSERT_EQ(inTarget.size(), 2);
    EXPECT_EQ(inTarget[0][0].toString(), QStringLiteral("/f/sub"));
    EXPECT_EQ(inTarget[0][1].value<OpenTarget>(), OpenTarget::newTab);
    EXPECT_EQ(inTarget[1][1].value<OpenTarget>(), OpenTarget::newWindow);
    bench.list->perform(CommandID::open);
    EXPECT_EQ(opened.size(), 1);

    // Eject forwarded by the window does nothing here; from a volume's menu it asks the window.
    bench.list->perform(CommandID::eject);
    EXPECT_TRUE(eject.isEmpty());
    bench.list->perform(CommandID::eject, MenuTarget::volume(QStringLiteral("/mnt/stick")));
    EXPECT_EQ(eject.size(), 1);
}

TEST(ListCommands, PropertiesWithNothingShownAreTheRootsAndInvertingSelectsTheRest)
{
    ListCommandBench bench;
    QSignalSpy properties(bench.list.get(), &ListViewController::propertiesRequested);
    bench.list->perform(CommandID::properties);
    ASSERT_EQ(properties.size(), 1);
    EXPECT_EQ(properties[0][0].toString(), QStringLiteral("/"));

    for (const char* name : {"a", "b", "c"})
        bench.fs->add(QStringLiteral("/f/") + QLatin1String(name), false, 1);
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
    bench.list->perform(CommandID::invertSelection);
    EXPECT_EQ(bench.list->selection().selected().size(), 3u);
    bench.selectNames({QStringLiteral("b")});
    bench.list->perform(CommandID::invertSelection);
    EXPECT_EQ(bench.list->selectedPaths(), (QStringList{QStringLiteral("/f/a"), QStringLiteral("/f/c")}));
    bench.list->perform(CommandID::selectNone);
    EXPECT_TRUE(bench.list->selection().selected().empty());
}

TEST(ListCommands, PlayFallsBackToTheDefaultApplicationsAndTheDesktopPictureShowsItsFailure)
{
    ListCommandBench bench;
    bench.showEntries({listCommandEntry(QStringLiteral("/f/s.mp3"), false, QStringLiteral("audio/mpeg")),
                       listCommandEntry(QStringLiteral("/f/m.mp4"), false, QStringLiteral("video/mp4"))});
    bench.list->selectEverything();
    bench.previewWorks = false;
    bench.list->perform(CommandID::play);
    EXPECT_EQ(bench.opened.size(), 2);
    bench.pictureFailure = qv::explorer::OperationError::toolUnavailable;
    bench.list->perform(CommandID::setAsWallpaper);
    ASSERT_EQ(bench.pictures.size(), 1);
    ASSERT_TRUE(qv::test::waitUntil([&] { return !bench.dialogs->asked.isEmpty(); }));
    EXPECT_TRUE(bench.dialogs->asked.first().startsWith(u"error: "));
}

// Play and Open in Terminal on items that do not open tell the user which and why in the window, rather than only
// beeping: a file gone since it was listed, a file no installed application opens, a folder that is gone.
TEST(ListCommands, PlayAndTerminalFailuresAreToldNamingTheItem)
{
    ListCommandBench bench;
    QTemporaryDir here;
    // Made by its bytes: QFile cannot name it.
    const QByteArray odd = qv::FileNameCodec::encode(here.path()) + "/som-\xc3\xa7\n\xe9.semtipo";
    const int fd = ::open(odd.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const auto removeOdd = qScopeGuard([&] { (void)::unlink(odd.constData()); });
    const QString gone = here.path() + QStringLiteral("/sumiu.mp3");
    int beeps = 0;
    ListViewController::CommandServices services;
    services.dialogs = bench.dialogs;
    // No installed application at all.
    services.apps = std::make_shared<qv::explorerapp::ExternalApps>(
        std::make_shared<qv::platform::ApplicationLibrary>(
            qv::platform::ApplicationLibrary::Folders{{here.path() + QStringLiteral("/share")},
                                                  {here.path() + QStringLiteral("/config")},
                                                  {}}),
        [&beeps] { ++beeps; });
    services.quickLook = [](const QStringList&, QWidget*) { return false; };
    bench.list->setCommandServices(std::move(services));
    bench.showEntries({listCommandEntry(gone), listCommandEntry(qv::FileNameCodec::decode(odd))});
    bench.list->selectEverything();
    bench.list->perform(CommandID::play);
    const QStringList played{
        QStringLiteral("error: ") + qv::L::text("explorer.open.missing").arg(QStringLiteral("sumiu.mp3")),
        QStringLiteral("error: ") + qv::L::text("explorer.open.noApplication").arg(QStringLiteral("som-ç\u240A\uFFFD.semtipo"))};
    ASSERT_TRUE(qv::test::waitUntil([&] { return bench.dialogs->asked.size() >= 2; }));
    EXPECT_EQ(QSet<QString>(bench.dialogs->asked.begin(), bench.dialogs->asked.end()),
              QSet<QString>(played.begin(), played.end()));
    EXPECT_EQ(beeps, 2);

    const QString goneFolder = here.path() + QStringLiteral("/pasta ç");
    bench.list->perform(CommandID::openInTerminal, MenuTarget::folder(goneFolder));
    ASSERT_TRUE(qv::test::waitUntil([&] { return bench.dialogs->asked.size() == 3; }));
    EXPECT_EQ(bench.dialogs->asked.last(),
              QStringLiteral("error: ") + qv::L::text("explorer.open.missing").arg(QStringLiteral("pasta ç")));
}

TEST(ListCommands, DeletingItemsInATrashIsAlwaysForGood)
{
    ListCommandBench bench;
    bench.withRunner();
    int confirmations = 0;
    bench.dialogs->onConfirmDelete = [&](qsizetype) -> QCoro::Task<bool> {
        ++confirmations;
        co_return false;
    };
    ListViewController::WindowSources sources;
    sources.isSelectionInTrash = [](const QStringList&) { return true; };
    bench.list->setWindowSources(sources);
    bench.fs->add(QStringLiteral("/t/old.txt"), false, 1);
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/t")));
    bench.list->selectEverything();
    bench.list->perform(CommandID::delete_);
    ASSERT_TRUE(qv::test::waitUntil([&] { return confirmations == 1; }));
    EXPECT_TRUE(bench.fs->trashed().isEmpty());
    EXPECT_TRUE(bench.fs->exists(QStringLiteral("/t/old.txt")));
}

// Copy contents

TEST(ListCommands, CopyContentsKeepsToTheSizeLimitAndToText)
{
    auto fs = std::make_shared<qv::explorer::FakeFileSystem>();
    const qint64 limit = qv::explorer::TextFileContent::maxBytes;
    fs->add(QStringLiteral("/f/limit.txt"), false);
    fs->setData(QByteArray(limit, 'a'), QStringLiteral("/f/limit.txt"));
    fs->add(QStringLiteral("/f/over.txt"), false);
    fs->setData(QByteArray(limit + 1, 'a'), QStringLiteral("/f/over.txt"));
    fs->add(QStringLiteral("/f/nul.txt"), false);
    fs->setData(QByteArray("a\0b", 3), QStringLiteral("/f/nul.txt"));
    fs->add(QStringLiteral("/f/bom.txt"), false);
    fs->setData(QByteArray("\xff\xfeh\0i\0", 6), QStringLiteral("/f/bom.txt"));
    using Failure = ListViewController::CopyContentsFailure;
    const auto read = [&](const char* path) {
        return QCoro::waitFor(ListViewController::readTextContents(fs, QString::fromLatin1(path)));
    };
    const auto atLimit = read("/f/limit.txt");
    ASSERT_TRUE(atLimit);
    EXPECT_EQ(atLimit->size(), limit);
    EXPECT_EQ(read("/f/over.txt").error(), Failure::tooLarge);
    EXPECT_EQ(read("/f/nul.txt").error(), Failure::notText);
    EXPECT_EQ(*read("/f/bom.txt"), QStringLiteral("hi"));
    EXPECT_EQ(read("/f/gone.txt").error(), Failure::vanished);
}

TEST(ListCommands, AFailedCopyContentsLeavesTheClipboardAndSaysWhy)
{
    ListCommandBench bench;
    bench.fs->add(QStringLiteral("/f/nul.txt"), false);
    bench.fs->setText(QStringLiteral("typed as text"), QStringLiteral("/f/nul.txt"));
    bench.fs->setData(QByteArray("a\0b", 3), QStringLiteral("/f/nul.txt"));
    bench.fs->add(QStringLiteral("/f/gone.txt"), false);
    bench.fs->setText(QStringLiteral("soon gone"), QStringLiteral("/f/gone.txt"));
    bench.fs->add(QStringLiteral("/f/ok.txt"), false);
    bench.fs->setText(QStringLiteral("hello"), QStringLiteral("/f/ok.txt"));
    bench.fs->setData("hello", QStringLiteral("/f/ok.txt"));
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    bench.selectNames({QStringLiteral("nul.txt")});
    bench.list->perform(CommandID::copyContents);
    ASSERT_TRUE(qv::test::waitUntil([&] { return bench.dialogs->asked.size() == 1; }));
    EXPECT_TRUE(bench.dialogs->asked[0].contains(u"nul.txt"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    bench.selectNames({QStringLiteral("gone.txt")});
    (void)bench.fs->removeItem(QStringLiteral("/f/gone.txt"), {});
    bench.list->perform(CommandID::copyContents);
    ASSERT_TRUE(qv::test::waitUntil([&] { return bench.dialogs->asked.size() == 2; }));
    EXPECT_EQ(bench.dialogs->asked[1],
              QStringLiteral("error: ")
                  + qv::L::string(QStringLiteral("explorer.copyContents.vanished")).arg(QStringLiteral("gone.txt")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    bench.selectNames({QStringLiteral("ok.txt")});
    bench.list->perform(CommandID::copyContents);
    ASSERT_TRUE(qv::test::waitUntil([&] { return QGuiApplication::clipboard()->text() == u"hello"; }));
}

TEST(ListCommands, CopyPathWritesShellQuotedPaths)
{
    ListCommandBench bench;
    bench.fs->add(QStringLiteral("/f/it's"), false, 1);
    bench.fs->add(QStringLiteral("/f/b"), false, 1);
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
    bench.list->selectEverything();
    bench.list->perform(CommandID::copyPath);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("'/f/b'\n'/f/it'\\''s'"));
}

// Shortcuts, the desktop picture and sharing, on the disk

TEST(ListCommands, ShortcutsStopAtTheFirstFailureWithOneAlert)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("first.txt"));
    const QString third = dir.filePath(QStringLiteral("third.txt"));
    for (const QString& path : {first, third}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ListCommandBench bench;
    // The second lies in a folder that is not there: its shortcut cannot be made.
    bench.showEntries({listCommandEntry(first), listCommandEntry(dir.filePath(QStringLiteral("none/second.txt"))),
                       listCommandEntry(third)});
    bench.list->selectEverything();
    bench.list->perform(CommandID::createShortcut);
    ASSERT_TRUE(qv::test::waitUntil([&] { return !bench.dialogs->asked.isEmpty(); }));
    EXPECT_EQ(bench.dialogs->asked.size(), 1);
    const QStringList made = QDir(dir.path()).entryList(QDir::Files | QDir::System, QDir::Name);
    EXPECT_EQ(made.size(), 3) << made.join(u',').toStdString();
    EXPECT_TRUE(std::any_of(made.begin(), made.end(), [](const QString& name) { return name.startsWith(u"first "); }));
    EXPECT_FALSE(std::any_of(made.begin(), made.end(), [](const QString& name) { return name.startsWith(u"third "); }));
}

TEST(ListCommands, TheDesktopPictureGoesToBothBackgroundKeys)
{
    qv::test::GSettingsWorld world;
    world.create(QStringLiteral(R"(<schema id="org.gnome.desktop.background" path="/org/gnome/desktop/background/">
        <key name="picture-uri" type="s"><default>''</default></key>
        <key name="picture-uri-dark" type="s"><default>''</default></key></schema>)"));
    // This process has not used GSettings yet: it takes the private world as its own.
    for (const QString& name : world.environment().keys())
        if (name.startsWith(u"GSETTINGS") || name.startsWith(u"XDG_"))
            qputenv(name.toLocal8Bit().constData(), world.environment().value(name).toLocal8Bit());
    ListViewController::Services services;
    services.fs = std::make_shared<qv::explorer::FakeFileSystem>();
    ListViewController list(std::move(services));
    ListCommandBench recorder;
    ListViewController::CommandServices commandServices;
    commandServices.dialogs = recorder.dialogs;
    list.setCommandServices(commandServices);
    QList<qv::explorer::SearchHit> hits{
        {listCommandEntry(QStringLiteral("/pictures/sea view.png"), false, QStringLiteral("image/png")), std::nullopt}};
    list.beginSearch();
    list.showSearchResults(hits);
    list.selectEverything();
    list.perform(CommandID::setAsWallpaper);
    EXPECT_TRUE(recorder.dialogs->asked.isEmpty());
    EXPECT_EQ(world
                  .gsettings({QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"),
                              QStringLiteral("picture-uri")})
                  .out,
              QStringLiteral("'file:///pictures/sea%20view.png'"));
    EXPECT_EQ(world
                  .gsettings({QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"),
                              QStringLiteral("picture-uri-dark")})
                  .out,
              QStringLiteral("'file:///pictures/sea%20view.png'"));
}

TEST(ListCommands, ShareMailsEachFileAsOneArgument)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString record = bin.filePath(QStringLiteral("args"));
    QFile script(bin.filePath(QStringLiteral("xdg-email")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(
        QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '%1.tmp'\nmv '%1.tmp' '%1'\n")
            .arg(record)
            .toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", qv::FileNameCodec::encode(bin.path()) + ':' + oldPath);
    const QStringList files{QStringLiteral("/home/u/a file.txt"), QStringLiteral("/home/u/ç\nline.txt")};
    ASSERT_TRUE(qv::explorerapp::SharePicker::canMail(files));
    EXPECT_FALSE(qv::explorerapp::SharePicker::canMail({qv::FileNameCodec::decode(QByteArray("/home/u/\xff"))}));
    ASSERT_TRUE(qv::explorerapp::SharePicker::mailFiles(files));
    ASSERT_TRUE(qv::test::waitUntil([&] { return QFile::exists(record); }));
    QFile got(record);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    const QList<QByteArray> args = got.readAll().split('\0');
    EXPECT_EQ(args,
              (QList<QByteArray>{"--attach", "/home/u/a file.txt", "--attach", "/home/u/\xc3\xa7\nline.txt", ""}));
    qputenv("PATH", oldPath);
}

}  // namespace
