// The phones module as the agent's module list builds it, over the suite's settings store with only the device
// watcher put in its place: the real phone file-domain program mounts in the test's own mount namespace, on private
// folders and a private session bus where dbusmock's notification server records the notices.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDBusArgument>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QSignalSpy>
#include <QtConcurrent/QtConcurrentRun>

#include "Common/LogCapture.h"
#include "Common/WaitUntil.h"
#include "Phones/FakeCameraDriver.h"
#include "Phones/FakeDeviceWatcher.h"
#include "Phones/ImageCaptureBackend.h"
#include "PhonesModuleMountFixture.h"
#include "PhonesUI/PhonesModuleFactory.h"
#include "Platform/ChildProcess.h"
#include "QuorvelleCore/Bus/BusNotificationCenter.h"
#include "QuorvelleCore/Bus/PhoneCatalogRefresh.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::phones::moduleendtoendtest {

using namespace std::chrono_literals;
using phonescore::DeviceIdentity;
using phonescore::PhoneKind;

const DeviceIdentity kPhone{QStringLiteral("SÉRIE-7"), QStringLiteral("Telefone da Ana"), PhoneKind::android};

class PhonesModuleEndToEndTest : public qv::test::PhonesModuleMountTest {
protected:
    /// The module as the agent builds it, over a watcher the test plugs phones into; not started.
    FakeDeviceWatcher* buildModule()
    {
        auto owned = std::make_unique<FakeDeviceWatcher>();
        FakeDeviceWatcher* watcher = owned.get();
        PhonesModuleParts parts;
        parts.watcher = std::move(owned);
        parts.registrar = registrar;
        parts.opener = std::make_shared<FileProviderServiceOpener>(registrar->locations().registryPath());
        parts.signalWorkingSet = ExtensionConnector::systemSignal(registrar.get());
        module = makePhonesModule(*settings, std::move(parts));
        return watcher;
    }

    /// Runs a program to its end while this thread goes on serving the agent's side; its standard output, or none
    /// when it failed.
    static std::optional<QByteArray> run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        platform::ChildProcess::prepareAttached(process);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
        if (!process.waitForStarted(60000))
            return std::nullopt;
        if (!qv::test::waitUntil([&] { return process.state() == QProcess::NotRunning; }, std::chrono::seconds(60)))
            return std::nullopt;
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return std::nullopt;
        return process.readAllStandardOutput();
    }

    static QByteArray uploadState(const QString& path)
    {
        char value[32] = {};
        const ssize_t n = ::getxattr(native(path).constData(), "user.quorvelle.upload", value, sizeof value);
        return n < 0 ? QByteArray("errno ") + QByteArray::number(errno) : QByteArray(value, int(n));
    }
};

TEST_F(PhonesModuleEndToEndTest, APluggedPhoneIsMountedAndSwitchingOffRescuesItsFailedUpload)
{
    FakeDeviceWatcher* watcher = buildModule();
    EXPECT_EQ(watcher->starts(), 0) << "built, the module watches nothing";

    ASSERT_TRUE(module->start());
    EXPECT_TRUE(watcher->isRunning());
    FakeCameraDriver::Seed seed;
    seed.storages = {{0x10001, QStringLiteral("Interno")}};
    seed.files = {{{QStringLiteral("DCIM"), QStringLiteral("férias.jpg")}, QByteArray("jpeg")}};
    const auto backend = std::make_shared<ImageCaptureBackend>(
        std::make_shared<FakeCameraDriver>(seed), PhoneKind::android, QStringLiteral("Armazenamento"),
        folders->cache() + QStringLiteral("/staging"), std::nullopt);
    const auto events = watcher->plug(kPhone, backend);

    // Served: mounted, linked to the agent (the phone's folders list through the mount) and published.
    const QString mount = *at().mountPath(kPhone.serial);
    ASSERT_TRUE(qv::test::waitUntil([&] { return connected().phones.size() == 1; }, 120s));
    const ConnectedPhone published = connected().phones.at(0);
    EXPECT_EQ(published.id, kPhone.serial);
    EXPECT_EQ(published.name, kPhone.name);
    EXPECT_EQ(published.url.toLocalFile(), mount);
    EXPECT_FALSE(published.isReadOnly);
    ASSERT_EQ(qv::test::phoneMountsAt(mount).size(), 1);
    // Read as the explorer would, from elsewhere: the program answers once the agent's link, which this thread
    // serves, is up.
    const QFuture<QStringList> listing =
        QtConcurrent::run([mount] { return QDir(mount + QStringLiteral("/Interno/DCIM")).entryList(QDir::Files); });
    ASSERT_TRUE(qv::test::waitUntil([&] { return listing.isFinished(); }, 120s));
    EXPECT_EQ(listing.result(), QStringList{QStringLiteral("férias.jpg")});
    EXPECT_TRUE(
        qv::test::waitUntil([&] { return module->notificationPermission() == NotificationPermission::granted; }, 60s));

    // The explorer's refresh request is heard on the session bus.
    ASSERT_TRUE(PhoneCatalogRefresh::post(*BusNotificationCenter::session()));
    EXPECT_TRUE(qv::test::waitUntil([&] { return events->refreshes() == 1; }, 60s));

    // An upload the program could not hand to the phone, kept under its path.
    const QByteArray odd("envio\nç\xff.jpg");
    stage(kPhone.serial, QStringLiteral("Interno/DCIM"), odd, "jpeg novo");

    QSignalSpy rescued(module.get(), &PhonesModule::rescueFinished);
    qv::test::LogCapture capture;
    module->userDisabled();
    ASSERT_TRUE(rescued.wait(120000));
    EXPECT_TRUE(rescued.at(0).at(0).toBool());
    EXPECT_TRUE(qv::test::phoneMountsAt(mount).isEmpty());
    EXPECT_TRUE(registrar->existingDomainIDs().isEmpty());
    EXPECT_TRUE(qv::test::waitUntil([&] { return connected().phones.isEmpty(); }, 60s));
    EXPECT_FALSE(watcher->isRunning());

    const QString folderName = PreservedUploadsRescuer::folderName(kPhone.name);
    const QString downloads = folders->root() + QStringLiteral("/home/Downloads");
    EXPECT_EQ(QDir(downloads).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{folderName});
    const QByteArray file = native(downloads + u'/' + folderName + QStringLiteral("/Interno/DCIM/")) + odd;
    struct stat st {};
    ASSERT_EQ(::lstat(file.constData(), &st), 0);
    EXPECT_EQ(st.st_size, 9);
    // The temporary folder's removal reads names as text and would miss this one.
    EXPECT_EQ(::unlink(file.constData()), 0);

    ASSERT_TRUE(qv::test::waitUntil([&] { return !server->calls(QStringLiteral("Notify")).isEmpty(); }, 60s));
    const QList<QVariantList> notices = server->calls(QStringLiteral("Notify"));
    ASSERT_EQ(notices.size(), 1) << "the preserved uploads are the only notice";
    EXPECT_EQ(notices.at(0).at(3).toString(), kPhone.name);
    EXPECT_EQ(notices.at(0).at(4).toString(),
              L::string(QStringLiteral("phones.notice.uploadsPreserved")).arg(folderName));
}

}  // namespace qv::phones::moduleendtoendtest

namespace qv::phones::moduleendtoendtest {

// A user's day with a phone: plugged in, a note written into it by a shell's redirection, read back from the phone,
// and the phone pulled out.
TEST_F(PhonesModuleEndToEndTest, AShellWritesIntoAPluggedPhoneAndReadsItBackUntilItIsPulledOut)
{
    FakeDeviceWatcher* watcher = buildModule();
    ASSERT_TRUE(module->start());
    FakeCameraDriver::Seed seed;
    seed.storages = {{0x10001, QStringLiteral("Interno")}};
    seed.files = {{{QStringLiteral("DCIM"), QStringLiteral("férias.jpg")}, QByteArray("jpeg")}};
    const auto driver = std::make_shared<FakeCameraDriver>(seed);
    const auto backend =
        std::make_shared<ImageCaptureBackend>(driver, PhoneKind::android, QStringLiteral("Armazenamento"),
                                              folders->cache() + QStringLiteral("/staging"), std::nullopt);
    watcher->plug(kPhone, backend);
    const QString mount = *at().mountPath(kPhone.serial);
    ASSERT_TRUE(qv::test::waitUntil([&] { return connected().phones.size() == 1; }, 120s));
    ASSERT_EQ(qv::test::phoneMountsAt(mount).size(), 1);

    const QString note = mount + QStringLiteral("/Interno/DCIM/nota do dia ç.txt");
    ASSERT_TRUE(
        run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo 'olá do shell' > \"$0\""), note}));
    // On the phone once nothing is left staged; from then on a read comes from the phone.
    EXPECT_TRUE(qv::test::waitUntil(
        [&] {
            return uploadState(note) == "done"
                   && !QDirIterator(at().pendingFolder(kPhone.serial), QDir::Files | QDir::Hidden | QDir::System,
                                    QDirIterator::Subdirectories)
                           .hasNext();
        },
        60s));
    EXPECT_EQ(driver->contents({QStringLiteral("DCIM"), QStringLiteral("nota do dia ç.txt")}),
              QByteArray("olá do shell\n"));
    EXPECT_EQ(run(QStringLiteral("cat"), {note}), QByteArray("olá do shell\n"));
    const auto listed = run(QStringLiteral("ls"), {mount + QStringLiteral("/Interno/DCIM")});
    EXPECT_EQ(listed, QByteArray("férias.jpg\nnota do dia ç.txt\n"));

    watcher->unplug(kPhone.serial);
    EXPECT_TRUE(qv::test::waitUntil([&] { return qv::test::phoneMountsAt(mount).isEmpty(); }, 60s));
    EXPECT_TRUE(qv::test::waitUntil([&] { return connected().phones.isEmpty(); }, 60s));
    EXPECT_TRUE(registrar->existingDomainIDs().isEmpty());
}

}  // namespace qv::phones::moduleendtoendtest
