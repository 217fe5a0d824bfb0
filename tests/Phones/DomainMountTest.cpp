// The production registrar and connector with the real phone file-domain program. Each test mounts inside a mount
// namespace of its own, entered before the test starts any thread, as root.
#include "DomainMountFixture.h"

namespace qv::phones {
namespace {

TEST_F(DomainMountTest, RegisteringStartsOneProcessAndAKilledOneIsStartedAgainOnAFreshMount)
{
    QSignalSpy started(registrar.get(), &DomainRegistrar::started);
    QSignalSpy serving(registrar.get(), &DomainRegistrar::serving);
    const DeviceIdentity phone{QStringLiteral("SÉRIE-1"), QStringLiteral("Telefone da Ana"), PhoneKind::android};
    const auto path = registrar->registerDomain(phone);
    ASSERT_TRUE(path.has_value()) << path.error().message.toStdString();
    EXPECT_EQ(*path, folders->runtime() + QStringLiteral("/quorvelle/phones/Quorvelle-SÉRIE-1"));
    const auto first = phoneMountsAt(*path);
    ASSERT_EQ(first.size(), 1);
    EXPECT_FALSE(first[0].readOnly);
    ASSERT_TRUE(qv::test::waitUntil([&] { return serving.count() == 1; }, 60s));
    EXPECT_EQ(started.count(), 1);
    const qint64 pid = serving[0][1].toLongLong();
    EXPECT_EQ(registrar->servingPid(phone.serial), pid);
    EXPECT_EQ(registrar->existingDomainIDs(), QStringList{phone.serial});
    EXPECT_EQ(registrar->isUserEnabled(phone.serial), true);
    EXPECT_EQ(registrar->isUserEnabled(QStringLiteral("outro")), std::nullopt);
    const auto entries = registrar->entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0],
              (DomainEntry{phone.serial, phone.name, PhoneKind::android, *path, *path + QStringLiteral(".sock"), pid}));
    EXPECT_EQ(modeOf(at().registryPath()), 0600u);
    EXPECT_EQ(modeOf(at().domainsFolder()), 0700u);
    // The identity store shares the phones data folder, which it writes only when it is private.
    EXPECT_EQ(modeOf(folders->data() + QStringLiteral("/Quorvelle/Phones")), 0700u);
    EXPECT_TRUE(IdentityStore(folders->data() + QStringLiteral("/Quorvelle/Phones"))
                    .save(phonescore::ItemIdentityTable(), phone.serial)
                    .has_value());
    EXPECT_EQ(modeOf(*at().phonesFolder()), 0700u);
    EXPECT_EQ(modeOf(folders->runtime() + QStringLiteral("/quorvelle")), 0700u);

    // Registered again: the same path, nothing started.
    const auto again = registrar->registerDomain(phone);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *path);
    QCoreApplication::processEvents();
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(phoneMountsAt(*path).size(), 1);

    // Killed, it leaves a dead mount; the process started in its place detaches it and mounts again.
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    ASSERT_TRUE(qv::test::waitUntil([&] { return serving.count() == 2; }, 120s));
    EXPECT_EQ(started.count(), 2);
    const qint64 second = serving[1][1].toLongLong();
    EXPECT_NE(second, pid);
    // One mount, the dead one gone (the kernel may give the new one the old identifier).
    EXPECT_EQ(phoneMountsAt(*path).size(), 1);
    EXPECT_EQ(registrar->servingPid(phone.serial), second);
    EXPECT_EQ(registrar->entries().value(0).pid, second);
    // A second death within the spacing waits for it.
    ASSERT_EQ(::kill(pid_t(second), SIGKILL), 0);
    ASSERT_TRUE(qv::test::waitUntil([&] { return !registrar->servingPid(phone.serial).has_value(); }, 60s));
    QCoreApplication::processEvents();
    EXPECT_EQ(started.count(), 2);
    timers.advance(5s);
    ASSERT_TRUE(qv::test::waitUntil([&] { return serving.count() == 3; }, 120s));
    EXPECT_EQ(started.count(), 3);
}

TEST_F(DomainMountTest, RemovingKeepsStagedFilesUnderTheDisplayNameAndOtherwiseAnswersNothing)
{
    const DeviceIdentity phone{QStringLiteral("S2"), QStringLiteral("Telefone/da Ana ç"), PhoneKind::android};
    const auto path = registrar->registerDomain(phone);
    ASSERT_TRUE(path.has_value()) << path.error().message.toStdString();
    ASSERT_TRUE(qv::test::waitUntil([&] { return registrar->servingPid(phone.serial).has_value(); }, 60s));
    const qint64 pid = *registrar->servingPid(phone.serial);
    const QByteArray odd("linha\nnova\xff.txt");
    stage(phone.serial, QStringLiteral("Interno/DCIM"), "foto ç.jpg", "jpeg");
    stage(phone.serial, QStringLiteral("Interno"), odd, "estranho");

    std::optional<PreservedUploads> preserved;
    {
        qv::test::LogCapture capture;
        preserved = registrar->remove(phone.serial);
        EXPECT_TRUE(capture.messages(QStringLiteral("app.quorvelle.phones"))
                        .contains(QStringLiteral("domínio removido; o sistema devolveu um local preservado")));
    }
    ASSERT_TRUE(preserved.has_value());
    EXPECT_EQ(preserved->location, folders->data() + QStringLiteral("/Quorvelle/Phones/Preserved/Telefone-da Ana ç"));
    EXPECT_EQ(preserved->deviceName, phone.name);
    EXPECT_TRUE(preserved->onDevice.isEmpty());
    QFile photo(preserved->location + QStringLiteral("/Interno/DCIM/foto ç.jpg"));
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
    EXPECT_EQ(photo.readAll(), QByteArray("jpeg"));
    struct stat st {};
    const QByteArray oddPath = native(preserved->location) + "/Interno/" + odd;
    EXPECT_EQ(::lstat(oddPath.constData(), &st), 0);
    // The temporary folder's removal reads names as text and would miss this one.
    EXPECT_EQ(::unlink(oddPath.constData()), 0);
    EXPECT_TRUE(phoneMountsAt(*path).isEmpty());
    EXPECT_TRUE(qv::test::waitUntil([&] { return ended(pid); }, 60s));
    EXPECT_TRUE(registrar->existingDomainIDs().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(at().cacheFolder(phone.serial)));
    EXPECT_FALSE(QFileInfo::exists(at().stateFolder(phone.serial)));
    QCoreApplication::processEvents();
    EXPECT_FALSE(registrar->servingPid(phone.serial).has_value()) << "a removed domain is not started again";

    // The same name again takes a free one.
    ASSERT_TRUE(registrar->registerDomain(phone).has_value());
    stage(phone.serial, QStringLiteral("Interno"), "b.txt", "b");
    const auto second = registrar->remove(phone.serial);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->location, preserved->location + QStringLiteral(" 2"));

    // Read-only for a kind that can neither upload nor make folders; nothing staged, nothing answered or logged.
    const DeviceIdentity iPhone{QStringLiteral("S3"), QStringLiteral("iPhone"), PhoneKind::iPhone};
    const auto iPhonePath = registrar->registerDomain(iPhone);
    ASSERT_TRUE(iPhonePath.has_value()) << iPhonePath.error().message.toStdString();
    ASSERT_EQ(phoneMountsAt(*iPhonePath).size(), 1);
    EXPECT_TRUE(phoneMountsAt(*iPhonePath)[0].readOnly);
    qv::test::LogCapture capture;
    EXPECT_EQ(registrar->remove(iPhone.serial), std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_TRUE(capture.messages(QStringLiteral("app.quorvelle.phones")).isEmpty())
        << capture.messages().join(u'\n').toStdString();
}

TEST_F(DomainMountTest, TheConnectorLinksTheRealProcessAndItsRestartAnnouncementReopensTheLink)
{
    QTemporaryDir work;
    auto service = std::make_shared<PhonesService>(
        IdentityStore(work.filePath(QStringLiteral("ids"))), work.filePath(QStringLiteral("transfer")),
        ThumbnailRendering::none());
    const QString serial = QStringLiteral("S4");
    service->attach(serial,
                    std::make_shared<phonescore::FakePhoneBackend>(
                        PhoneKind::android,
                        QHash<phonescore::PhonePath, QByteArray>{
                            {phonescore::PhonePath({QStringLiteral("Interno"), QStringLiteral("olá.txt")}), "olá"}},
                        QList<phonescore::PhonePath>{phonescore::PhonePath({QStringLiteral("Interno")})}),
                    std::make_shared<phonescore::ManualSleeper>());
    const auto path = registrar->registerDomain({serial, QStringLiteral("Telefone"), PhoneKind::android});
    ASSERT_TRUE(path.has_value()) << path.error().message.toStdString();

    ExtensionConnector connector(
        service, std::make_shared<FileProviderServiceOpener>(at().registryPath()), timers.schedule(),
        ExtensionConnector::systemSignal(registrar.get()),
        std::make_shared<DarwinLaunchObserver>(phonesxpc::PhonesXPCInterface::extensionUpNotificationText()));
    connector.connect(serial, QStringLiteral("Telefone"));
    ASSERT_TRUE(qv::test::waitUntil([&] { return connector.isConnected(serial); }, 60s));
    // The catalogue notice went first and made this connection the process's agent link: the phone lists.
    EXPECT_EQ(QDir(*path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("Interno")});

    ASSERT_TRUE(qv::test::waitUntil([&] { return registrar->servingPid(serial).has_value(); }, 60s));
    const qint64 pid = *registrar->servingPid(serial);
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    ASSERT_TRUE(qv::test::waitUntil([&] { return !connector.isConnected(serial); }, 60s));
    ASSERT_TRUE(qv::test::waitUntil(
        [&] {
            const auto now = registrar->servingPid(serial);
            return now && *now != pid && connector.isConnected(serial);
        },
        120s));
    EXPECT_EQ(QDir(*path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("Interno")});
    connector.disconnectAll();
    service->waitForIdle(30s);
}

TEST_F(DomainMountTest, QvctlRegistersListsAndRemovesThroughTheProductionRegistrar)
{
    qputenv("QV_HANDSET_PROVIDER", native(QString(HANDSET_PROVIDER_PATH)));
    const auto registered =
        qv::test::qvctl({QStringLiteral("phones"), QStringLiteral("domains"), QStringLiteral("register"),
                         QStringLiteral("S5 ç"), QStringLiteral("Telefone ç"), QStringLiteral("android")});
    ASSERT_EQ(registered.exitCode, 0) << registered.err.toStdString();
    const QString path = *at().mountPath(QStringLiteral("S5 ç"));
    EXPECT_EQ(registered.out, path);
    EXPECT_EQ(phoneMountsAt(path).size(), 1);

    const auto listed = qv::test::qvctl({QStringLiteral("phones"), QStringLiteral("domains"), QStringLiteral("list")});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    const QJsonObject entry = QJsonDocument::fromJson(listed.out.toUtf8()).object();
    EXPECT_EQ(entry.value(u"serial").toString(), QStringLiteral("S5 ç"));
    EXPECT_EQ(entry.value(u"displayName").toString(), QStringLiteral("Telefone ç"));
    EXPECT_EQ(entry.value(u"kind").toString(), QStringLiteral("android"));
    EXPECT_EQ(entry.value(u"mountPath").toString(), path);
    EXPECT_GT(entry.value(u"pid").toInteger(), 0);

    const auto wrongKind =
        qv::test::qvctl({QStringLiteral("phones"), QStringLiteral("domains"), QStringLiteral("register"),
                         QStringLiteral("S6"), QStringLiteral("n"), QStringLiteral("nokia")});
    EXPECT_EQ(wrongKind.exitCode, 1);
    const auto removed = qv::test::qvctl(
        {QStringLiteral("phones"), QStringLiteral("domains"), QStringLiteral("remove"), QStringLiteral("S5 ç")});
    ASSERT_EQ(removed.exitCode, 0) << removed.err.toStdString();
    EXPECT_EQ(removed.out, QStringLiteral("none"));
    EXPECT_TRUE(phoneMountsAt(path).isEmpty());
    const auto empty = qv::test::qvctl({QStringLiteral("phones"), QStringLiteral("domains"), QStringLiteral("list")});
    EXPECT_EQ(empty.out, QString());
    const auto unknown = qv::test::qvctl(
        {QStringLiteral("phones"), QStringLiteral("domains"), QStringLiteral("remove"), QStringLiteral("S5 ç")});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(unknown.out, QStringLiteral("none"));
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("domínio não removido: NSFileProviderErrorDomain -1005")))
        << unknown.err.toStdString();
}

}  // namespace
}  // namespace qv::phones
