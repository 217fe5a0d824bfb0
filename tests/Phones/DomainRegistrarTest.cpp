#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "Common/LogCapture.h"
#include "Common/PrivateFolders.h"
#include "Phones/DomainRegistrar.h"
#include "Phones/ExtensionLaunch.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/Sha256.h"

namespace qv::phones {
namespace {

using namespace std::chrono_literals;

QByteArray encodedPath(const QString& path)
{
    return FileNameCodec::encode(path);
}

DomainRegistrar::Options optionsFor(const qv::test::PrivateFolders& folders, const QString& program)
{
    DomainRegistrar::Options options;
    options.locations = DomainLocations{folders.runtime(), folders.data(), folders.cache(), program};
    options.mountWait = 2s;
    return options;
}

TEST(DomainLocationsTest, TheLayoutKeepsThePhoneFolderRuleAndHashesUnfitSerials)
{
    const DomainLocations at{QStringLiteral("/run/user/1000"), QStringLiteral("/home/u/.local/share"),
                             QStringLiteral("/home/u/.cache"), QStringLiteral("/p")};
    struct Case {
        QString serial;
        QString stem;
    };
    const QString longSerial(201, u'x');
    const Case cases[] = {
        {QStringLiteral("R58N1234"), QStringLiteral("R58N1234")},
        {QStringLiteral("a/b:c"), QStringLiteral("a_b_c")},
        {QStringLiteral(".oculto"), QStringLiteral("_.oculto")},
        {QStringLiteral("série ç"), QStringLiteral("série ç")},
        {QString(200, u'y'), QString(200, u'y')},
        {longSerial, Sha256::hex(longSerial.toUtf8()).left(32)},
        {QStringLiteral("linha\nnova"), Sha256::hex(QByteArray("linha\nnova")).left(32)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial.toStdString());
        EXPECT_EQ(DomainLocations::stem(c.serial), c.stem);
        EXPECT_EQ(at.mountPath(c.serial), QStringLiteral("/run/user/1000/quorvelle/phones/Quorvelle-") + c.stem);
        EXPECT_EQ(at.socketPath(c.serial),
                  QStringLiteral("/run/user/1000/quorvelle/phones/Quorvelle-") + c.stem + QStringLiteral(".sock"));
        EXPECT_EQ(at.pendingFolder(c.serial), QStringLiteral("/home/u/.local/share/Quorvelle/Phones/Domains/Quorvelle-")
                                                  + c.stem + QStringLiteral("/pending"));
        EXPECT_EQ(at.cacheFolder(c.serial), QStringLiteral("/home/u/.cache/quorvelle/phones/Quorvelle-") + c.stem);
    }
    EXPECT_EQ(at.registryPath(), QStringLiteral("/home/u/.local/share/Quorvelle/Phones/Domains/registry.json"));
    const DomainLocations none{std::nullopt, QStringLiteral("/d"), QStringLiteral("/c"), QStringLiteral("/p")};
    EXPECT_EQ(none.mountPath(QStringLiteral("S")), std::nullopt);
}

TEST(DomainRegistrarTest, WithoutAPrivatePhonesFolderNothingIsRegisteredOrStarted)
{
    qv::test::PrivateFolders folders;
    // A program that would leave a mark if it ever ran.
    const QString program = folders.root() + QStringLiteral("/provider");
    const QString mark = folders.root() + QStringLiteral("/ran");
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QByteArray("#!/bin/sh\ntouch '") + encodedPath(mark) + "'\n");
    }
    ASSERT_EQ(::chmod(encodedPath(program).constData(), 0755), 0);
    const phonescore::DeviceIdentity phone{QStringLiteral("S1"), QStringLiteral("Telefone"),
                                           phonescore::PhoneKind::android};
    struct Case {
        const char* what;
        std::function<void(DomainLocations&)> prepare;
        qint64 code;
        QString line;
    };
    const QString phones = folders.runtime() + QStringLiteral("/quorvelle/phones");
    const Case cases[] = {
        {"no runtime folder", [](DomainLocations& at) { at.runtimeDirectory.reset(); }, 4,
         QStringLiteral("domínio não registrado: NSCocoaErrorDomain 4")},
        {"a phones folder others can enter",
         [&](DomainLocations&) {
             QDir().mkpath(phones);
             ::chmod(encodedPath(QFileInfo(phones).path()).constData(), 0700);
             ::chmod(encodedPath(phones).constData(), 0755);
         },
         513, QStringLiteral("domínio não registrado: NSCocoaErrorDomain 513")},
        {"a phones folder of another user",
         [&](DomainLocations&) {
             QDir().mkpath(phones);
             ::chmod(encodedPath(QFileInfo(phones).path()).constData(), 0700);
             ::chmod(encodedPath(phones).constData(), 0700);
             if (::geteuid() == 0)
                 EXPECT_EQ(::chown(encodedPath(phones).constData(), 65534, 65534), 0);
         },
         513, QStringLiteral("domínio não registrado: NSCocoaErrorDomain 513")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (QByteArrayView(c.what) == "a phones folder of another user" && ::geteuid() != 0)
            continue;  // only root can give a folder away; CI runs as root
        auto options = optionsFor(folders, program);
        c.prepare(options.locations);
        DomainRegistrar registrar(options);
        QSignalSpy started(&registrar, &DomainRegistrar::started);
        qv::test::LogCapture capture;
        const auto registered = registrar.registerDomain(phone);
        ASSERT_FALSE(registered.has_value());
        EXPECT_EQ(registered.error().code, c.code);
        EXPECT_FALSE(registered.error().message.isEmpty());
        EXPECT_TRUE(capture.messages(QStringLiteral("app.quorvelle.phones")).contains(c.line))
            << capture.messages().join(u'\n').toStdString();
        QCoreApplication::processEvents();
        EXPECT_EQ(started.count(), 0);
        EXPECT_FALSE(QFile::exists(mark));
        EXPECT_TRUE(registrar.existingDomainIDs().isEmpty());
    }
}

TEST(DomainRegistrarTest, AnUnknownSerialIsRemovedWithNothingAndTheNoSuchItemLine)
{
    qv::test::PrivateFolders folders;
    DomainRegistrar registrar(optionsFor(folders, QStringLiteral("/nonexistent")));
    qv::test::LogCapture capture;
    EXPECT_EQ(registrar.remove(QStringLiteral("desconhecido")), std::nullopt);
    EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.phones")),
              QStringList{QStringLiteral("domínio não removido: NSFileProviderErrorDomain -1005")});
    EXPECT_EQ(registrar.isUserEnabled(QStringLiteral("desconhecido")), std::nullopt);
}

TEST(DomainRegistrarTest, ADamagedRegistryListsNothingOnceAndIsKeptAside)
{
    qv::test::PrivateFolders folders;
    DomainRegistrar registrar(optionsFor(folders, QStringLiteral("/nonexistent")));
    const QString path = registrar.locations().registryPath();
    const QByteArray damaged = "[{\"serial\": \"S1\", \"pid\": 1e300";
    ASSERT_TRUE(QDir().mkpath(registrar.locations().domainsFolder()));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    qv::test::LogCapture capture;
    EXPECT_TRUE(registrar.existingDomainIDs().isEmpty());
    EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.phones")),
              QStringList{QStringLiteral("não foi possível listar os domínios: NSCocoaErrorDomain 259")});
    EXPECT_FALSE(QFile::exists(path));
    QFile aside(path + QStringLiteral(".damaged"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), damaged);
    capture.clear();
    EXPECT_TRUE(registrar.existingDomainIDs().isEmpty());
    EXPECT_TRUE(capture.messages().isEmpty()) << "nothing left to set aside";

    // Entries that decode but break their bounds are damage too.
    for (const QByteArray& bytes : {QByteArray("[{\"serial\":\"S\",\"displayName\":\"n\",\"kind\":\"android\","
                                               "\"mountPath\":\"/m\",\"socketPath\":\"/s\",\"pid\":-1}]"),
                                    QByteArray("[{\"serial\":\"S\",\"displayName\":\"n\",\"kind\":\"nokia\","
                                               "\"mountPath\":\"/m\",\"socketPath\":\"/s\",\"pid\":1}]"),
                                    QByteArray("{}")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        EXPECT_FALSE(DomainRegistry::read(path).has_value()) << bytes.constData();
    }
}

// ----- the Mend: the connector's opener trusts no socket it did not check -----

const char kPoseSocketVariable[] = "QV_PHONES_POSE_SOCKET";

/// Binds a raw socket where told, says so, and reports the bytes its first client sent.
int listenAt(const QByteArray& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0)
        return -1;
    return fd;
}

TEST(ExtensionPoseHelper, ListensAndReportsWhatItReceives)
{
    const QByteArray path = qgetenv(kPoseSocketVariable);
    if (path.isEmpty())
        GTEST_SKIP() << "run by ExtensionOpenerMendTest only";
    const int fd = listenAt(path);
    ASSERT_GE(fd, 0);
    std::printf("listening\n");
    std::fflush(stdout);
    pollfd waiting{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&waiting, 1, 30000), 1);
    const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(client, 0);
    qint64 received = 0;
    char buffer[4096];
    for (;;) {
        pollfd readable{client, POLLIN, 0};
        if (::poll(&readable, 1, 10000) != 1)
            break;
        const ssize_t n = ::read(client, buffer, sizeof buffer);
        if (n <= 0)
            break;
        received += n;
    }
    std::printf("received %lld\n", static_cast<long long>(received));
}

class ExtensionOpenerMendTest : public ::testing::Test {
protected:
    qv::test::PrivateFolders folders;
    QString registry() const { return folders.data() + QStringLiteral("/registry.json"); }
    QString privateFolder() const { return folders.root() + QStringLiteral("/phones"); }

    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to give a folder or a process to another user; CI runs as root";
        ASSERT_TRUE(QDir().mkpath(privateFolder()));
        ASSERT_EQ(::chmod(encodedPath(privateFolder()).constData(), 0700), 0);
    }

    void registerSocket(const QString& socket)
    {
        ASSERT_TRUE(
            DomainRegistry::write(folders.data(), registry(),
                                  {DomainEntry{QStringLiteral("S1"), QStringLiteral("Telefone"),
                                               phonescore::PhoneKind::android, QStringLiteral("/m"), socket, 0}}));
    }

    struct Outcome {
        bool linked = false;
        std::optional<SuiteError> error;
    };
    Outcome open()
    {
        Outcome outcome;
        FileProviderServiceOpener::openNow(registry(), QStringLiteral("S1"),
                                           [&](std::shared_ptr<XPCConnectionBox> box, std::optional<SuiteError> error) {
                                               outcome.linked = box != nullptr;
                                               outcome.error = std::move(error);
                                           });
        return outcome;
    }
};

TEST_F(ExtensionOpenerMendTest, ASocketInAFolderOfAnotherUserOrOpenToOthersIsRefused)
{
    const QString socket = privateFolder() + QStringLiteral("/Quorvelle-S1.sock");
    const int fd = listenAt(encodedPath(socket));
    ASSERT_GE(fd, 0);
    registerSocket(socket);
    const QByteArray folder = encodedPath(privateFolder());
    struct Case {
        const char* what;
        uid_t owner;
        mode_t mode;
        bool linked;
    };
    const Case cases[] = {
        {"this user's alone", 0, 0700, true},
        {"another user's", 65534, 0700, false},
        {"open to others", 0, 0755, false},
        {"this user's alone again", 0, 0700, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::chown(folder.constData(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(folder.constData(), c.mode), 0);
        qv::test::LogCapture capture;
        const Outcome outcome = open();
        EXPECT_EQ(outcome.linked, c.linked);
        if (!c.linked) {
            ASSERT_TRUE(outcome.error.has_value());
            EXPECT_EQ(outcome.error->domain, QStringLiteral("NSFileProviderErrorDomain"));
            EXPECT_EQ(outcome.error->code, -1004);
            EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.phones"))
                          .filter(QStringLiteral("pasta do soquete da extensão recusada"))
                          .size(),
                      1);
        }
    }
    ::close(fd);
    const Outcome unknown = [&] {
        Outcome outcome;
        FileProviderServiceOpener::openNow(registry(), QStringLiteral("S2"),
                                           [&](std::shared_ptr<XPCConnectionBox> box, std::optional<SuiteError> error) {
                                               outcome.linked = box != nullptr;
                                               outcome.error = std::move(error);
                                           });
        return outcome;
    }();
    ASSERT_TRUE(unknown.error.has_value());
    EXPECT_EQ(unknown.error->code, -2001);
}

TEST_F(ExtensionOpenerMendTest, AProcessOfAnotherUserPosingAsTheExtensionNeverGetsTheLink)
{
    // The poser binds where it may write; its socket is then put into this user's private folder, so that only the
    // peer's uid stands in its way.
    const QString open = folders.root() + QStringLiteral("/open");
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_EQ(::chmod(encodedPath(open).constData(), 01777), 0);
    ASSERT_EQ(::chmod(encodedPath(folders.root()).constData(), 0755), 0);
    const QString bound = open + QStringLiteral("/pose.sock");
    QProcess poser;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kPoseSocketVariable), bound);
    poser.setProcessEnvironment(environment);
    poser.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                 QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=ExtensionPoseHelper.*")});
    ASSERT_TRUE(poser.waitForStarted(30000));
    QByteArray said;
    while (!said.contains("listening") && poser.waitForReadyRead(30000))
        said += poser.readAllStandardOutput();
    ASSERT_TRUE(said.contains("listening")) << said.constData();
    const QString socket = privateFolder() + QStringLiteral("/Quorvelle-S1.sock");
    ASSERT_EQ(::rename(encodedPath(bound).constData(), encodedPath(socket).constData()), 0);
    registerSocket(socket);

    qv::test::LogCapture capture;
    const Outcome outcome = ExtensionOpenerMendTest::open();
    EXPECT_FALSE(outcome.linked);
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->code, -1004);
    const QStringList refused = capture.messages(QStringLiteral("app.quorvelle.phones"))
                                    .filter(QStringLiteral("extensão recusada: o processo"));
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].contains(QStringLiteral("uid 65534"))) << refused[0].toStdString();
    ASSERT_TRUE(poser.waitForFinished(60000));
    said += poser.readAllStandardOutput();
    EXPECT_TRUE(said.contains("received 0\n")) << said.constData();

    // The same socket served by this user's process is taken.
    ASSERT_EQ(::unlink(encodedPath(socket).constData()), 0);
    const int fd = listenAt(encodedPath(socket));
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(ExtensionOpenerMendTest::open().linked);
    ::close(fd);
}

}  // namespace
}  // namespace qv::phones
