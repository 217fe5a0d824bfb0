// The window's trash: emptying with its one confirmation and its access question, restoring by recorded origins and
// by the items' own trash records, the trash flag, the access probes and the recorded origins. Over a private
// XDG_DATA_HOME; the tmpfs volume's trash in a mount namespace of the test alone, and the unreadable trash as the
// user nobody (both need root, as in CI).
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>

#include "Common/PrivateFolders.h"
#include "ExplorerApp/ExplorerDialogs.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/MountChanges.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/TrashInfoOrigin.h"
#include "ExplorerCore/TrashAccess.h"
#include "ExplorerCore/TrashAccessStore.h"
#include "ExplorerCore/TrashOriginsStore.h"
#include "ExplorerWindowTestSupport.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Bus/SessionToken.h"
#include "QuorvelleCore/Bus/SignedChannel.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp::test {
namespace {

using explorer::CommandID;
using explorer::ExplorerSettings;
using explorer::TrashAccessStatus;

const QString kProbe = QString::fromLatin1(explorer::TrashAccess::probeRequestNotificationName);

bool writeBytes(const QByteArray& path, const QByteArray& bytes)
{
    QFile file(FileNameCodec::decode(path));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/// An item in the trash whose `files` folder is given, with its record naming `origin` (none: no record).
QString trashed(const QString& files, const QString& name, const std::optional<QByteArray>& origin = std::nullopt)
{
    QDir().mkpath(files);
    const QString base = QFileInfo(files).path();
    QDir().mkpath(base + u"/info"_qs);
    const QString item = files + u'/' + name;
    EXPECT_TRUE(writeBytes(FileNameCodec::encode(item), "x"));
    if (origin)
        EXPECT_TRUE(writeBytes(FileNameCodec::encode(QString(base + u"/info/"_qs + name + u".trashinfo"_qs)),
                               "[Trash Info]\nPath=" + origin->toPercentEncoding("/")
                                   + "\nDeletionDate=2026-01-02T03:04:05\n"));
    return item;
}

bool exists(const QString& path)
{
    struct stat st {};
    return ::lstat(FileNameCodec::encode(path).constData(), &st) == 0;
}

TEST(TrashInfoOriginTest, recordsGiveTheirOriginWithinWhatTheirTrashMayName)
{
    const QString user = u"/home/ana/.local/share/Trash/files"_qs;
    const QString volume = u"/media/ana/PEN/.Trash-1000/files"_qs;
    const QString shared = u"/media/ana/PEN/.Trash/1000/files"_qs;
    struct Case {
        const char* name;
        QString item;
        QByteArray record;
        std::optional<QString> origin;
    };
    const QByteArray odd = "/home/ana/Pasta \xc3\xa7\xc3\xa3o\nduas/n\xff.txt";
    const std::vector<Case> cases{
        {"user trash, absolute", user + u"/a"_qs, "[Trash Info]\nPath=/home/ana/a%20b\nDeletionDate=x\n",
         u"/home/ana/a b"_qs},
        {"user trash, bytes that are not UTF-8 and a line feed", user + u"/b"_qs,
         "[Trash Info]\r\nPath=" + odd.toPercentEncoding("/") + "\r\n", FileNameCodec::decode(odd)},
        {"user trash, relative", user + u"/c"_qs, "[Trash Info]\nPath=docs/c\n", std::nullopt},
        {"user trash, a parent component", user + u"/d"_qs, "[Trash Info]\nPath=/home/ana/../root/.bashrc\n",
         std::nullopt},
        {"volume trash, relative to its top", volume + u"/e"_qs, "[Trash Info]\nPath=fotos/e.jpg\n",
         u"/media/ana/PEN/fotos/e.jpg"_qs},
        {"shared volume trash, relative", shared + u"/f"_qs, "[Trash Info]\nPath=f\n", u"/media/ana/PEN/f"_qs},
        {"volume trash, absolute on the volume", volume + u"/g"_qs, "[Trash Info]\nPath=/media/ana/PEN/x/g\n",
         u"/media/ana/PEN/x/g"_qs},
        {"volume trash, absolute elsewhere", volume + u"/h"_qs,
         "[Trash Info]\nPath=/home/ana/.config/autostart/h.desktop\n", std::nullopt},
        {"volume trash, escaping its top", volume + u"/i"_qs, "[Trash Info]\nPath=../../etc/i\n", std::nullopt},
        {"no Path", user + u"/j"_qs, "[Trash Info]\nDeletionDate=x\n", std::nullopt},
        {"another group", user + u"/k"_qs, "[Other]\nPath=/home/ana/k\n", std::nullopt},
        {"an encoded NUL", user + u"/l"_qs, "[Trash Info]\nPath=/home/ana/l%00x\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrashInfoOrigin::parse(c.record, c.item, user), c.origin);
    }
    EXPECT_EQ(TrashInfoOrigin::recordPath(volume + u"/e"_qs, user),
              std::optional(u"/media/ana/PEN/.Trash-1000/info/e.trashinfo"_qs));
    EXPECT_EQ(TrashInfoOrigin::recordPath(user + u"/a"_qs, user),
              std::optional(u"/home/ana/.local/share/Trash/info/a.trashinfo"_qs));
    // Only items lying directly in a files folder have a record.
    EXPECT_EQ(TrashInfoOrigin::recordPath(user + u"/a/inner"_qs, user), std::nullopt);
    EXPECT_EQ(TrashInfoOrigin::recordPath(u"/home/ana/.Trash/x"_qs, user), std::nullopt);
}

/// The disk, with the user trash given, and the volume trashes, the probe reads and the signed channel injected.
class ExplorerTrashTest : public ::testing::Test {
protected:
    qv::test::PrivateFolders folders;
    ExplorerWindowBench bench;
    QString userTrash = folders.data() + u"/Trash/files"_qs;
    QStringList volumeTrashes;
    std::shared_ptr<LocalNotificationCenter> center = std::make_shared<LocalNotificationCenter>();
    std::optional<SessionToken> token = SessionToken::random();
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
    MountChanges mounts;

    ExplorerTrashTest()
    {
        QDir().mkpath(userTrash);
        QDir().mkpath(folders.data() + u"/Trash/info"_qs);
        bench.dialogs->onConfirmDelete = [](qsizetype) -> QCoro::Task<bool> { co_return true; };
    }

    std::unique_ptr<ExplorerWindowController> make(const QString& start, bool volumeItems = true)
    {
        ExplorerWindowController::Services services = bench.services();
        services.trashURL = userTrash;
        services.volumeTrashes = [this] { return volumeTrashes; };
        services.probeChannel = std::make_shared<const SignedChannel>(SignedChannel::fixed(token, center));
        services.trashReader = [reads = reads](const QString& folder) {
            ++*reads;
            return explorer::TrashAccessStore::readNames(folder);
        };
        services.mounts = &mounts;
        ExplorerSettings settings;
        settings.showsVolumeTrashItems = volumeItems;
        auto controller =
            std::make_unique<ExplorerWindowController>(services, start, settings, false, ExplorerWindowMode::browse);
        controller->setFactory(&bench.factory);
        EXPECT_TRUE(waitUntil([&] { return controller->list()->hasLoaded(); }));
        return controller;
    }
    bool runnerIdle(ExplorerWindowController& controller)
    {
        return waitUntil([] { return PendingOperations::count() == 0; });
    }
    /// Until every read started on the I/O pool has ended and its answer has been taken.
    static void settle()
    {
        ioThreadPool().waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

TEST_F(ExplorerTrashTest, aTrashHoldingOnlyMetadataNamesIsAlreadyEmpty)
{
    trashed(userTrash, u".DS_Store"_qs);
    auto controller = make(userTrash);
    QSignalSpy notes(controller.get(), &ExplorerWindowController::statusNoteShown);
    controller->perform(CommandID::emptyTrash);
    ASSERT_TRUE(notes.wait(10'000));
    EXPECT_EQ(notes[0][0].toString(), L::string(u"explorer.trash.alreadyEmpty"_qs));
    EXPECT_TRUE(bench.dialogs->asked.isEmpty());
    EXPECT_TRUE(exists(userTrash + u"/.DS_Store"_qs));
}

TEST_F(ExplorerTrashTest, volumeItemsGoWithTheUsersAfterOneConfirmationOnlyWhileTheSettingSaysSo)
{
    const QString volume = bench.path(u"PEN/.Trash-1000/files"_qs);
    volumeTrashes = {volume, bench.path(u"missing/.Trash-1000/files"_qs)};
    const QString name = u"nota ção\nduas"_qs;
    const QString mine = trashed(userTrash, name, QByteArray("/home/ana/nota"));
    const QString theirs = trashed(volume, u"foto.jpg"_qs, QByteArray("fotos/foto.jpg"));

    // Off: only the user's trash.
    {
        auto controller = make(userTrash, false);
        controller->perform(CommandID::emptyTrash);
        ASSERT_TRUE(waitUntil([&] { return !exists(mine); }));
        ASSERT_TRUE(runnerIdle(*controller));
        EXPECT_EQ(bench.dialogs->asked, QStringList{u"delete permanently: 1"_qs});
        EXPECT_FALSE(exists(folders.data() + u"/Trash/info/"_qs + name + u".trashinfo"_qs));
        EXPECT_TRUE(exists(theirs));
    }
    bench.dialogs->asked.clear();
    const QString again = trashed(userTrash, u"outra"_qs, QByteArray("/home/ana/outra"));
    auto controller = make(userTrash, true);
    controller->perform(CommandID::emptyTrash);
    ASSERT_TRUE(waitUntil([&] { return !exists(again) && !exists(theirs); }));
    ASSERT_TRUE(runnerIdle(*controller));
    const QString note = L::count("explorer.trash.emptyAll.volumesNote", 1);
    EXPECT_EQ(bench.dialogs->asked, QStringList{u"delete permanently: 2 "_qs + note});
    EXPECT_FALSE(exists(bench.path(u"PEN/.Trash-1000/info/foto.jpg.trashinfo"_qs)));
    EXPECT_FALSE(exists(folders.data() + u"/Trash/info/outra.trashinfo"_qs));
}

TEST_F(ExplorerTrashTest, emptyingAVolumeTrashAloneLeavesTheUsersTrashAndTheRecordedOrigins)
{
    const QString volume = bench.path(u"PEN/.Trash-1000/files"_qs);
    volumeTrashes = {volume};
    const QString mine = trashed(userTrash, u"minha"_qs);
    const QString theirs = trashed(volume, u"deles"_qs);
    auto controller = make(volume, true);
    controller->trashOrigins()->record({{bench.path(u"deles"_qs), theirs}, {bench.path(u"minha"_qs), mine}});
    controller->perform(CommandID::emptyTrash);
    ASSERT_TRUE(waitUntil([&] { return !exists(theirs); }));
    ASSERT_TRUE(runnerIdle(*controller));
    EXPECT_EQ(bench.dialogs->asked, QStringList{u"delete permanently: 1"_qs});
    EXPECT_TRUE(exists(mine));
    // The deletion forgets what it removed; nothing else is pruned.
    EXPECT_EQ(controller->trashOrigins()->origins().origin(mine), std::optional(bench.path(u"minha"_qs)));
}

TEST_F(ExplorerTrashTest, emptyingTheUsersTrashPrunesOnlyRecordsInTheFoldersItListed)
{
    const QString volume = bench.path(u"PEN/.Trash-1000/files"_qs);
    const QString unreadable = bench.path(u"GONE/.Trash-1000/files"_qs);
    volumeTrashes = {volume, unreadable};
    const QString present = trashed(userTrash, u"presente"_qs);
    auto controller = make(bench.folder(u"casa"_qs), true);
    controller->trashOrigins()->record({
        {bench.path(u"presente"_qs), present},
        {bench.path(u"sumiu"_qs), userTrash + u"/sumiu"_qs},
        {bench.path(u"volume"_qs), volume + u"/sumiu"_qs},
        {bench.path(u"longe"_qs), unreadable + u"/longe"_qs},
    });
    QDir().mkpath(volume);
    // Declined: nothing is deleted, but the pruning is done.
    bench.dialogs->onConfirmDelete = [](qsizetype) -> QCoro::Task<bool> { co_return false; };
    controller->perform(CommandID::emptyTrash);
    ASSERT_TRUE(waitUntil([&] { return bench.dialogs->asked.size() == 1; }));
    ASSERT_TRUE(runnerIdle(*controller));
    const explorer::TrashOrigins& origins = controller->trashOrigins()->origins();
    EXPECT_TRUE(origins.origin(present));
    EXPECT_FALSE(origins.origin(userTrash + u"/sumiu"_qs));
    EXPECT_FALSE(origins.origin(volume + u"/sumiu"_qs));
    // That trash could not be listed: its record stays.
    EXPECT_TRUE(origins.origin(unreadable + u"/longe"_qs));
    EXPECT_TRUE(exists(present));
}

TEST_F(ExplorerTrashTest, aRestoreWithAnUnknownOriginRestoresTheRestThenNamesIt)
{
    const QString home = bench.folder(u"casa"_qs);
    const QString recorded = trashed(userTrash, u"gravado"_qs);
    // Trashed by another program: only its own record knows, under a name that is not UTF-8.
    const QByteArray oddOrigin = FileNameCodec::encode(home) + "/outro\n\xff programa";
    const QString foreign = trashed(userTrash, u"alheio"_qs, oddOrigin);
    const QString unknown = trashed(userTrash, u"sem origem"_qs);
    auto controller = make(userTrash);
    controller->trashOrigins()->record({{home + u"/gravado"_qs, recorded}});

    // Only unknown origins: nothing at all.
    controller->restoreFromTrash({unknown});
    settle();
    ASSERT_TRUE(runnerIdle(*controller));
    EXPECT_TRUE(bench.dialogs->asked.isEmpty());
    EXPECT_TRUE(exists(unknown));

    // Asked through the listing's command, on its selection.
    controller->list()->clearSelection();
    for (const QString& path : {recorded, unknown, foreign}) {
        ASSERT_TRUE(controller->list()->entryIndex(path)) << path.toStdString();
        controller->list()->toggleCheckbox(*controller->list()->entryIndex(path));
    }
    controller->perform(CommandID::restoreFromTrash);
    ASSERT_TRUE(waitUntil([&] { return !bench.dialogs->asked.isEmpty(); }));
    EXPECT_EQ(bench.dialogs->asked, QStringList{u"restore without origin: sem origem"_qs});
    EXPECT_TRUE(exists(home + u"/gravado"_qs));
    EXPECT_TRUE(exists(FileNameCodec::decode(oddOrigin)));
    EXPECT_FALSE(exists(recorded));
    EXPECT_FALSE(exists(foreign));
    EXPECT_FALSE(exists(folders.data() + u"/Trash/info/alheio.trashinfo"_qs));
    EXPECT_TRUE(exists(unknown));
    // The restore forgot its record.
    ASSERT_TRUE(runnerIdle(*controller));
    EXPECT_FALSE(controller->trashOrigins()->origins().origin(recorded));
    // QTemporaryDir removes by text, which a name that is not UTF-8 does not survive.
    ::unlink(oddOrigin.constData());
}

TEST_F(ExplorerTrashTest, itemsInsideVolumeTrashesBelongToTheirPerUserTrash)
{
    const QString own = bench.path(u"PEN/.Trash-1000/files"_qs);
    const QString shared = bench.path(u"PEN/.Trash/1000/files"_qs);
    EXPECT_EQ(explorer::TrashAccess::root(own + u"/pasta/funda"_qs, userTrash), std::optional(own));
    EXPECT_EQ(explorer::TrashAccess::root(shared + u"/pasta"_qs, userTrash), std::optional(shared));
    EXPECT_EQ(explorer::TrashAccess::root(userTrash + u"/a/b"_qs, userTrash), std::optional(userTrash));
    // A folder merely named like a trash is none.
    EXPECT_EQ(explorer::TrashAccess::root(bench.path(u"PEN/.Trash/pasta"_qs), userTrash), std::nullopt);
    QDir().mkpath(own + u"/pasta/funda"_qs);
    auto controller = make(own + u"/pasta/funda"_qs);
    EXPECT_EQ(controller->trashToEmpty(), std::optional(own));
    EXPECT_TRUE(controller->isInTrash(own + u"/pasta"_qs));
}

TEST_F(ExplorerTrashTest, theTrashFlagFollowsTheTrashShownOffTheWindowsThread)
{
    const QString volume = bench.path(u"PEN/.Trash-1000/files"_qs);
    QDir().mkpath(volume);
    volumeTrashes = {volume};
    trashed(userTrash, u".DS_Store"_qs);
    auto controller = make(userTrash);
    QSignalSpy updated(controller.get(), &ExplorerWindowController::trashContentsUpdated);
    ASSERT_TRUE(waitUntil([&] { return updated.count() > 0 || !controller->trashHasItems(); }));
    settle();
    EXPECT_FALSE(controller->trashHasItems());
    EXPECT_FALSE(controller->commandContext()->trashHasItems);

    // An item in a volume trash counts for the user's, which lists it.
    trashed(volume, u"foto"_qs);
    updated.clear();
    controller->refresh();
    ASSERT_TRUE(updated.wait(10'000));
    EXPECT_TRUE(controller->trashHasItems());
    EXPECT_TRUE(controller->commandContext()->trashHasItems);

    // Outside every trash the flag is off.
    updated.clear();
    controller->open(bench.folder(u"casa"_qs), explorer::OpenTarget::sameWindow);
    ASSERT_TRUE(updated.wait(10'000));
    EXPECT_FALSE(controller->commandContext()->trashHasItems);
}

TEST_F(ExplorerTrashTest, originsAreRecordedAndForgottenAndAFailedOperationChangesNothing)
{
    const QString home = bench.folder(u"casa"_qs);
    const QString file = bench.file(u"casa/carta ção.txt"_qs);
    auto controller = make(home);
    QSignalSpy finished(controller->runner(), &OperationRunner::finished);
    controller->runner()->deleteItems({file}, false);
    ASSERT_TRUE(finished.wait(10'000));
    const explorer::TrashOrigins& origins = controller->trashOrigins()->origins();
    ASSERT_EQ(origins.count(), 1);
    const QString inTrash = origins.pairs().front().inTrash;
    EXPECT_TRUE(explorer::TrashAccess::isInside(inTrash, userTrash));
    EXPECT_EQ(origins.origin(inTrash), std::optional(file));

    // Every item failed: no record changes.
    controller->runner()->deleteItems({home + u"/não existe"_qs}, false);
    ASSERT_TRUE(finished.wait(10'000));
    EXPECT_EQ(controller->trashOrigins()->origins().count(), 1);

    // Whatever takes the item out of the trash forgets it.
    controller->runner()->transfer({inTrash}, bench.folder(u"outra"_qs), explorer::ClipboardMode::cut);
    ASSERT_TRUE(finished.wait(10'000));
    EXPECT_EQ(controller->trashOrigins()->origins().count(), 0);
}

TEST_F(ExplorerTrashTest, onceGrantedOnlyASignedRequestProbesAndOthersAreIgnored)
{
    auto controller = make(bench.folder(u"casa"_qs));
    ASSERT_TRUE(waitUntil([&] { return controller->trashAccess()->status() == TrashAccessStatus::granted; }));
    settle();
    EXPECT_EQ(reads->load(), 1);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    settle();
    EXPECT_EQ(reads->load(), 1);

    // Unsigned and forged requests, then a signed one, delivered in that order.
    LogCapture discarded;
    ASSERT_TRUE(center->post(kProbe, u"{}"_qs));
    ASSERT_TRUE(SignedChannel::fixed(SessionToken::random(), center).post(kProbe, {}));
    ASSERT_TRUE(SignedChannel::fixed(token, center).post(kProbe, {}));
    ASSERT_TRUE(waitUntil([&] { return reads->load() >= 2; }));
    settle();
    EXPECT_EQ(reads->load(), 2);
    const QString discards = discarded.messages(u"app.quorvelle.security"_qs).join(u'\n');
    EXPECT_TRUE(discards.contains(u"sem assinatura"_qs)) << discards.toStdString();
    EXPECT_TRUE(discards.contains(u"MAC não confere"_qs)) << discards.toStdString();
}

// As the user nobody: a trash that user cannot read. Run by the test below; skipped when run on its own.
TEST(ExplorerTrashPermissionSubject, anUnreadableTrashLeadsToTheAccessQuestion)
{
    if (qEnvironmentVariable("QV_TRASH_SUBJECT") != u"1")
        GTEST_SKIP() << "run by ExplorerTrashPermissionTest";
    ASSERT_NE(::geteuid(), 0u) << "the subject must not run as root";
    ExplorerWindowBench bench;
    const QString trash = bench.path(u"Trash/files"_qs);
    const QString item = trashed(trash, u"item ção"_qs, QByteArray("/tmp/x"));
    const QString home = bench.folder(u"casa"_qs);
    ExplorerWindowController::Services services = bench.services();
    services.trashURL = trash;
    auto center = std::make_shared<LocalNotificationCenter>();
    services.probeChannel = std::make_shared<const SignedChannel>(SignedChannel::fixed(std::nullopt, center));
    MountChanges mounts;
    services.mounts = &mounts;
    bench.dialogs->onConfirmDelete = [](qsizetype) -> QCoro::Task<bool> { co_return true; };
    ASSERT_EQ(::chmod(FileNameCodec::encode(trash).constData(), 0), 0);
    ExplorerWindowController controller(services, home, {}, false, ExplorerWindowMode::browse);
    ASSERT_TRUE(waitUntil([&] { return controller.trashAccess()->status() == TrashAccessStatus::denied; }));

    controller.perform(CommandID::emptyTrash);
    ASSERT_TRUE(waitUntil([&] { return bench.dialogs->asked.size() == 1; }));
    controller.trashOrigins()->record({{home + u"/item"_qs, item}});
    controller.restoreFromTrash({item});
    ASSERT_TRUE(waitUntil([&] { return bench.dialogs->asked.size() == 2; }));
    EXPECT_EQ(bench.dialogs->asked, (QStringList{u"trash access"_qs, u"trash access"_qs}));

    // The permissions fixed, the next activation finds the trash readable; nothing was deleted or restored.
    ASSERT_EQ(::chmod(FileNameCodec::encode(trash).constData(), 0700), 0);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(waitUntil([&] { return controller.trashAccess()->status() == TrashAccessStatus::granted; }));
    EXPECT_TRUE(exists(item));
    EXPECT_FALSE(exists(home + u"/item"_qs));
}

TEST(ExplorerTrashPermissionTest, anUnreadableTrashLeadsToTheAccessQuestionAsAnUnprivilegedUser)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QV_TRASH_SUBJECT"_qs, u"1"_qs);
    // The session's bus and folders are root's: nobody may not reach them.
    for (const char* name :
         {"DBUS_SESSION_BUS_ADDRESS", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(u"HOME"_qs, QDir::tempPath());
    child.setProcessEnvironment(environment);
    const QStringList subject{
        QCoreApplication::applicationFilePath(),
        u"--gtest_filter=ExplorerTrashPermissionSubject.anUnreadableTrashLeadsToTheAccessQuestion"_qs};
    if (::geteuid() == 0)
        child.start(u"setpriv"_qs,
                    QStringList{u"--reuid=65534"_qs, u"--regid=65534"_qs, u"--clear-groups"_qs} + subject);
    else
        child.start(subject.first(), subject.mid(1));
    ASSERT_TRUE(child.waitForFinished(120'000));
    const QByteArray output = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString() << child.readAllStandardError().toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << "the subject ran";
    EXPECT_FALSE(output.contains("SKIPPED")) << "the subject was not skipped";
}

// A real volume with its own trash under /mnt, in a mount namespace of this test alone: a folder of the test's disk
// bound there, as a tmpfs counts as a system mount that has no trash of its own.
TEST_F(ExplorerTrashTest, aMountedVolumesTrashIsEmptiedWithTheUsersAndItsRecordsGo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount (CI runs as root)";
    ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
    ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    ASSERT_EQ(::mount("tmpfs", "/mnt", "tmpfs", 0, "size=1m,mode=0755"), 0);
    const QString top = u"/mnt/Volume ção"_qs;
    ASSERT_TRUE(QDir().mkpath(top));
    const QString disk = bench.folder(u"disco"_qs);
    ASSERT_EQ(::mount(FileNameCodec::encode(disk).constData(), FileNameCodec::encode(top).constData(), nullptr, MS_BIND,
                      nullptr),
              0);
    const QString volume = top + u"/.Trash-0/files"_qs;
    const QString theirs = trashed(volume, u"foto\nnova"_qs, QByteArray("fotos/foto"));
    const QString mine = trashed(userTrash, u"minha"_qs, QByteArray("/root/minha"));
    if (!explorer::TrashAccess::mountedVolumeTrashes().contains(volume))
        GTEST_SKIP() << "the test's disk is a system file system here (overlay?): no volume trash on it";

    ExplorerWindowController::Services services = bench.services();
    services.trashURL = userTrash;
    services.probeChannel = std::make_shared<const SignedChannel>(SignedChannel::fixed(token, center));
    services.mounts = &mounts;
    ExplorerSettings settings;
    settings.showsVolumeTrashItems = true;
    ExplorerWindowController controller(services, userTrash, settings, false, ExplorerWindowMode::browse);
    ASSERT_TRUE(waitUntil([&] { return controller.list()->hasLoaded(); }));
    // The user's trash lists the volume's items with its own.
    EXPECT_TRUE(controller.list()->entryIndex(theirs).has_value());
    controller.perform(CommandID::emptyTrash);
    ASSERT_TRUE(waitUntil([&] { return !exists(theirs) && !exists(mine); }));
    ASSERT_TRUE(runnerIdle(controller));
    EXPECT_EQ(bench.dialogs->asked,
              QStringList{u"delete permanently: 2 "_qs + L::count("explorer.trash.emptyAll.volumesNote", 1)});
    EXPECT_FALSE(exists(top + u"/.Trash-0/info/foto\nnova.trashinfo"_qs));
    EXPECT_FALSE(exists(folders.data() + u"/Trash/info/minha.trashinfo"_qs));
}

}  // namespace
}  // namespace qv::explorerapp::test
