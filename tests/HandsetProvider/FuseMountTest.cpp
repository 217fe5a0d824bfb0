#include <dirent.h>
#include <ftw.h>
#include <sys/socket.h>
#include <sys/un.h>

#include "Common/LogCapture.h"
#include "HandsetProvider/FuseDomain.h"
#include "MountFixture.h"
#include "Phones/FakeCameraDriver.h"
#include "Phones/ImageCaptureBackend.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <future>

namespace qv::handsetprovider::test {
namespace {

using FuseMountTest = MountFixture;

TEST_F(FuseMountTest, AnMtpPhoneWithTwoStoragesWorksAsAFolderTree)
{
    makeStandardPhone();
    ASSERT_NO_FATAL_FAILURE(start());

    EXPECT_EQ(names(QString()), (QStringList{QStringLiteral("Cartão"), QStringLiteral("Interno")}));
    struct stat st {};
    ASSERT_EQ(::stat(native(at(QStringLiteral("Interno/DCIM/foto.jpg"))).constData(), &st), 0) << errno;
    EXPECT_EQ(st.st_size, 70000);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_GT(st.st_mtim.tv_sec, 0);
    ASSERT_EQ(::stat(native(at(QStringLiteral("Interno"))).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(read(QStringLiteral("Interno/DCIM/foto.jpg")), QByteArray(70000, 'j'));
    EXPECT_EQ(read(QStringLiteral("Interno/ação.txt")), QByteArray("olá"));

    // Copy in and out.
    const QByteArray bytes = QByteArray(200000, 'x') + "fim";
    ASSERT_EQ(write(QStringLiteral("Interno/novo ç.bin"), bytes), 0);
    EXPECT_EQ(backend->contents(phonePath(QStringLiteral("Interno/novo ç.bin"))), bytes);
    EXPECT_TRUE(eventually([&] { return read(QStringLiteral("Interno/novo ç.bin")) == bytes; }));
    EXPECT_EQ(upload(QStringLiteral("Interno/novo ç.bin")), "done");
    const QByteArray interno = native(mountPoint()) + "/Interno/";
    const auto writeBytes = [](const QByteArray& path) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return errno;
        if (::write(fd, "estranho", 8) != 8) {
            ::close(fd);
            return EIO;
        }
        return ::close(fd) == 0 ? 0 : errno;
    };
    const auto listed = [&](const QByteArray& name) {
        DIR* folder = ::opendir(interno.constData());
        bool found = false;
        while (dirent* entry = folder ? ::readdir(folder) : nullptr)
            found = found || QByteArray(entry->d_name) == name;
        if (folder)
            ::closedir(folder);
        return found;
    };
    // A name the phone cannot take is refused where it is given, before anything is staged: bytes that are not
    // UTF-8, a line feed, a character phones refuse; a name past what a file name or a phone's name may hold.
    struct Refused {
        QByteArray name;
        int error;
    };
    const Refused refused[] = {
        {"nova\xff.txt", EINVAL},
        {"linha\nnova.txt", EINVAL},
        {"dois:pontos.txt", EINVAL},
        {"ponto final.", EINVAL},
        {QByteArray(255, 'n'), ENAMETOOLONG},
        {QByteArray(256, 'n'), ENAMETOOLONG},
        {QByteArray(600, 'n'), ENAMETOOLONG},
    };
    const QByteArray kept = native(at(QStringLiteral("Interno/ação.txt")));
    for (const auto& [name, error] : refused) {
        SCOPED_TRACE(name.left(40).toStdString());
        const QByteArray path = interno + name;
        EXPECT_EQ(writeBytes(path), error);
        EXPECT_EQ(errorOf(::mkdir(path.constData(), 0755)), error);
        EXPECT_EQ(errorOf(::rename(kept.constData(), path.constData())), error);
        EXPECT_FALSE(listed(name));
    }
    EXPECT_EQ(FuseDomain::stagedFiles(dir.filePath(QStringLiteral("state"))), QStringList());
    EXPECT_EQ(backend->contents(phonePath(QStringLiteral("Interno/ação.txt"))), QByteArray("olá"));
    // The longest name a phone stores.
    EXPECT_EQ(writeBytes(interno + QByteArray(254, 'n')), 0);
    EXPECT_EQ(backend->contents(phonePath(QStringLiteral("Interno/") + QString(254, u'n'))), QByteArray("estranho"));

    // Folders, renames and moves.
    ASSERT_EQ(errorOf(::mkdir(native(at(QStringLiteral("Interno/Pasta"))).constData(), 0755)), 0);
    EXPECT_TRUE(names(QStringLiteral("Interno")).contains(QStringLiteral("Pasta")));
    ASSERT_EQ(errorOf(::rename(native(at(QStringLiteral("Interno/ação.txt"))).constData(),
                               native(at(QStringLiteral("Interno/renomeado.txt"))).constData())),
              0);
    EXPECT_EQ(backend->contents(phonePath(QStringLiteral("Interno/renomeado.txt"))), QByteArray("olá"));
    ASSERT_EQ(errorOf(::rename(native(at(QStringLiteral("Interno/renomeado.txt"))).constData(),
                               native(at(QStringLiteral("Interno/Pasta/renomeado.txt"))).constData())),
              0);
    EXPECT_EQ(backend->contents(phonePath(QStringLiteral("Interno/Pasta/renomeado.txt"))), QByteArray("olá"));
    ASSERT_EQ(errorOf(::rename(native(at(QStringLiteral("Interno/Pasta/renomeado.txt"))).constData(),
                               native(at(QStringLiteral("Cartão/os dois.txt"))).constData())),
              0);
    EXPECT_EQ(backend->contents(phonePath(QStringLiteral("Cartão/os dois.txt"))), QByteArray("olá"));
    EXPECT_FALSE(backend->contents(phonePath(QStringLiteral("Interno/Pasta/renomeado.txt"))));
    EXPECT_EQ(read(QStringLiteral("Cartão/os dois.txt")), QByteArray("olá"));
    // A phone never replaces.
    EXPECT_EQ(errorOf(::rename(native(at(QStringLiteral("Cartão/os dois.txt"))).constData(),
                               native(at(QStringLiteral("Cartão/b.bin"))).constData())),
              EEXIST);

    // Deletions.
    ASSERT_EQ(errorOf(::unlink(native(at(QStringLiteral("Cartão/b.bin"))).constData())), 0);
    EXPECT_FALSE(backend->contents(phonePath(QStringLiteral("Cartão/b.bin"))));
    EXPECT_EQ(errorOf(::rmdir(native(at(QStringLiteral("Interno/Vazia"))).constData())), 0);
    EXPECT_EQ(errorOf(::rmdir(native(at(QStringLiteral("Interno/Cheia"))).constData())), ENOTEMPTY);
    EXPECT_EQ(backend->contents(phonePath(QStringLiteral("Interno/Cheia/a.txt"))), QByteArray("a"));

    // Refusals.
    EXPECT_EQ(errorOf(::symlink("alvo", native(at(QStringLiteral("Interno/elo"))).constData())), EPERM);
    EXPECT_EQ(errorOf(::rename(native(at(QStringLiteral("Interno"))).constData(),
                               native(at(QStringLiteral("Outro"))).constData())),
              EACCES);
    EXPECT_EQ(errorOf(::rmdir(native(at(QStringLiteral("Cartão"))).constData())), EACCES);
    EXPECT_EQ(errorOf(::setxattr(native(at(QStringLiteral("Interno/DCIM/foto.jpg"))).constData(),
                                 "user.quorvelle.upload", "done", 4, 0)),
              EOPNOTSUPP);

    // The whole tree walks without an error.
    int visited = 0;
    static int* counter = nullptr;
    counter = &visited;
    const int walked = ::nftw(
        native(mountPoint()).constData(),
        [](const char*, const struct stat*, int type, FTW*) {
            ++*counter;
            return type == FTW_NS || type == FTW_DNR ? 1 : 0;
        },
        16, FTW_PHYS);
    EXPECT_EQ(walked, 0);
    EXPECT_GE(visited, 10);
}

// However a program writes a file (a shell's redirection closes its first descriptor before writing through a copy;
// dd syncs or not; a copy of a descriptor writes after the first was closed and the file sent), the phone gets what
// the file holds once the last descriptor is let go, and the upload state says so only then.
TEST_F(FuseMountTest, WhatIsWrittenThroughAnyDescriptorReachesThePhone)
{
    makeStandardPhone();
    ASSERT_NO_FATAL_FAILURE(start());
    const QString source = dir.filePath(QStringLiteral("fonte.bin"));
    QByteArray sourceBytes;
    for (int i = 0; i < 30000; ++i)
        sourceBytes += QByteArray::number(i) + ' ';
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(sourceBytes);
    }
    const QString python = QStringLiteral("import os, sys\n"
                                          "fd = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_TRUNC)\n"
                                          "os.write(fd, b'um ')\n"
                                          "copy = os.dup(fd)\n"
                                          "os.close(fd)\n"
                                          "os.write(copy, b'dois ')\n"
                                          "os.write(copy, b'tr\\xc3\\xaas')\n"
                                          "os.close(copy)\n");
    const QString emptyFirst = QStringLiteral("import os, sys\n"
                                              "fd = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_EXCL)\n"
                                              "copy = os.dup(fd)\n"
                                              "os.close(fd)\n"
                                              "os.write(copy, b'depois')\n"
                                              "os.close(copy)\n");
    struct Case {
        QString name;
        QString program;
        QStringList arguments;  // the file's path is appended
        QByteArray expected;
    };
    const Case cases[] = {
        {QStringLiteral("eco ção.txt"),
         QStringLiteral("sh"),
         {QStringLiteral("-c"), QStringLiteral("echo x > \"$0\"")},
         "x\n"},
        {QStringLiteral("dd.bin"),
         QStringLiteral("dd"),
         {QStringLiteral("if=") + source, QStringLiteral("bs=4096"), QStringLiteral("status=none"),
          QStringLiteral("of=")},
         sourceBytes},
        {QStringLiteral("dd-sync.bin"),
         QStringLiteral("dd"),
         {QStringLiteral("if=") + source, QStringLiteral("bs=1000"), QStringLiteral("conv=fsync"),
          QStringLiteral("status=none"), QStringLiteral("of=")},
         sourceBytes},
        {QStringLiteral("cp.bin"), QStringLiteral("cp"), {source}, sourceBytes},
        {QStringLiteral("dup.txt"),
         QStringLiteral("python3"),
         {QStringLiteral("-S"), QStringLiteral("-c"), python},
         "um dois tr\xc3\xaas"},
        {QStringLiteral("vazio antes.txt"),
         QStringLiteral("python3"),
         {QStringLiteral("-S"), QStringLiteral("-c"), emptyFirst},
         "depois"},
        // Appended to a file already on the phone, and replaced on it.
        {QStringLiteral("ação.txt"),
         QStringLiteral("sh"),
         {QStringLiteral("-c"), QStringLiteral("echo mais >> \"$0\"")},
         "olá"
         "mais\n"},
        {QStringLiteral("DCIM/foto.jpg"),
         QStringLiteral("sh"),
         {QStringLiteral("-c"), QStringLiteral("printf nova > \"$0\"")},
         "nova"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString target = at(QStringLiteral("Interno/") + c.name);
        QStringList arguments = c.arguments;
        if (arguments.last().endsWith(u'='))
            arguments.last() += target;
        else
            arguments.append(target);
        QProcess writer;
        platform::ChildProcess::prepareAttached(writer);
        writer.setProcessChannelMode(QProcess::ForwardedChannels);
        writer.start(c.program, arguments);
        ASSERT_TRUE(writer.waitForFinished(60000));
        ASSERT_EQ(writer.exitCode(), 0);
        // Sent once nothing is staged any more: from then on every read comes from the phone.
        EXPECT_TRUE(eventually([&] {
            return upload(QStringLiteral("Interno/") + c.name) == "done"
                   && FuseDomain::stagedFiles(dir.filePath(QStringLiteral("state"))).isEmpty();
        }));
        EXPECT_EQ(backend->contents(phonePath(QStringLiteral("Interno/") + c.name)), c.expected);
        service->catalogChanged(kMountSerial);
        ASSERT_TRUE(link->notice(kMountSerial));
        EXPECT_EQ(read(QStringLiteral("Interno/") + c.name), c.expected);
        struct stat st {};
        ASSERT_EQ(::stat(native(target).constData(), &st), 0);
        EXPECT_EQ(st.st_size, c.expected.size());
    }
}

// A phone may hold names that differ only in their normalization, and two objects of one name: each is an entry of
// its own that reads and deletes itself alone.
TEST_F(FuseMountTest, ObjectsOfOneNameStayApart)
{
    const QString decomposed = QStringLiteral("cafe\u0301.txt");
    const QString composed = QStringLiteral("caf\u00e9.txt");
    phones::FakeCameraDriver::Seed seed;
    seed.storages = {{0x10001, QStringLiteral("Interno")}};
    seed.files = {{{decomposed}, QByteArray("dez bytes!")}, {{composed}, QByteArray("8 bytes!")}};
    const auto driver = std::make_shared<phones::FakeCameraDriver>(seed);
    const auto phone = std::make_shared<phones::ImageCaptureBackend>(
        driver, phonescore::PhoneKind::android, QStringLiteral("Armazenamento"),
        dir.filePath(QStringLiteral("staging")), std::nullopt);
    ASSERT_TRUE(phone->open({}).has_value());
    for (const QByteArray& bytes : {QByteArray("primeiro"), QByteArray("o segundo")}) {
        const QString local = dir.filePath(QStringLiteral("local"));
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        ASSERT_TRUE(phone->upload(local, phonePath(QStringLiteral("Interno")), QStringLiteral("dup.jpg"), {}));
    }
    // This phone numbers a second name; others do not, and the name is given again behind the backend's back.
    using Codec = phonescore::PTPCodec;
    quint32 second = 0;
    for (quint32 h = 1; h < driver->nextHandle(); ++h) {
        if (const auto o = driver->object(h); o && o->name != QStringLiteral("dup.jpg") && o->name.startsWith(u"dup"))
            second = h;
    }
    ASSERT_NE(second, 0u);
    const auto renamed =
        driver->sendPTP(Codec::command(Codec::Operation::setObjectPropValue, {second, Codec::objectFileNameProperty}),
                        *Codec::encodeString(QStringLiteral("dup.jpg")), {});
    ASSERT_TRUE(renamed && Codec::response(renamed->response) && Codec::response(renamed->response)->code == 0x2001);
    attachPhone(phone);
    ASSERT_NO_FATAL_FAILURE(start());

    const QStringList listed = names(QStringLiteral("Interno"));
    ASSERT_EQ(listed.size(), 4) << listed.join(u'|').toStdString();
    EXPECT_TRUE(listed.contains(decomposed));
    EXPECT_TRUE(listed.contains(composed));
    EXPECT_TRUE(listed.contains(QStringLiteral("dup.jpg")));
    const QStringList twins = listed.filter(QRegularExpression(QStringLiteral("^dup \\(o[0-9]+\\)\\.jpg$")));
    ASSERT_EQ(twins.size(), 1) << listed.join(u'|').toStdString();
    EXPECT_EQ(read(QStringLiteral("Interno/") + decomposed), QByteArray("dez bytes!"));
    EXPECT_EQ(read(QStringLiteral("Interno/") + composed), QByteArray("8 bytes!"));
    EXPECT_EQ(read(QStringLiteral("Interno/dup.jpg")), QByteArray("primeiro"));
    EXPECT_EQ(read(QStringLiteral("Interno/") + twins.first()), QByteArray("o segundo"));

    ASSERT_EQ(errorOf(::unlink(native(at(QStringLiteral("Interno/") + decomposed)).constData())), 0);
    EXPECT_FALSE(driver->exists({decomposed}));
    EXPECT_EQ(driver->contents({composed}), QByteArray("8 bytes!"));
    ASSERT_EQ(errorOf(::unlink(native(at(QStringLiteral("Interno/") + twins.first())).constData())), 0);
    EXPECT_EQ(driver->contents({QStringLiteral("dup.jpg")}), QByteArray("primeiro"));
    EXPECT_EQ(names(QStringLiteral("Interno")), (QStringList{composed, QStringLiteral("dup.jpg")}));
    EXPECT_EQ(read(QStringLiteral("Interno/") + composed), QByteArray("8 bytes!"));
}

TEST_F(FuseMountTest, TheReadOnlyKindRefusesWritesAndReads)
{
    makeStandardPhone();
    ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("--read-only")}));
    EXPECT_EQ(::open(native(at(QStringLiteral("Interno/novo.txt"))).constData(), O_WRONLY | O_CREAT, 0644), -1);
    EXPECT_EQ(errno, EROFS);
    EXPECT_EQ(read(QStringLiteral("Interno/ação.txt")), QByteArray("olá"));
}

TEST_F(FuseMountTest, UploadStateGoesFromPendingToDoneAndAFailedUploadStaysReadableAndRemovable)
{
    makeStandardPhone();
    ASSERT_NO_FATAL_FAILURE(start());

    agent->hold();
    // The close waits for the phone; the state is read meanwhile.
    std::future<int> closed = std::async(std::launch::async, [&] { return write(QStringLiteral("Interno/DCIM/lento.jpg"), "lento"); });
    const auto letGo = qScopeGuard([&] { agent->release(); });
    ASSERT_TRUE(eventually([&] { return agent->held() == 1; }));
    EXPECT_EQ(upload(QStringLiteral("Interno/DCIM/lento.jpg")), "pending");
    EXPECT_EQ(upload(QStringLiteral("Interno/DCIM")), "pending");
    EXPECT_EQ(upload(QStringLiteral("Interno")), "pending");
    agent->release();
    EXPECT_EQ(closed.get(), 0);
    EXPECT_EQ(upload(QStringLiteral("Interno/DCIM/lento.jpg")), "done");
    EXPECT_EQ(upload(QStringLiteral("Interno")), "done");
    EXPECT_EQ(backend->contents(phonePath(QStringLiteral("Interno/DCIM/lento.jpg"))), QByteArray("lento"));
}

TEST_F(FuseMountTest, APhoneWithoutSpaceFailsTheCloseAndKeepsTheFile)
{
    makeStandardPhone();
    ASSERT_NO_FATAL_FAILURE(start());
    qv::test::LogCapture capture;
    backend->failNext(phonescore::PhoneOperation::upload, phonescore::PhoneError::noSpace);
    EXPECT_EQ(write(QStringLiteral("Cartão/cheio.txt"), "sem espaço"), ENOSPC);
    EXPECT_EQ(upload(QStringLiteral("Cartão/cheio.txt")), "failed");
    EXPECT_EQ(upload(QStringLiteral("Cartão")), "failed");
    EXPECT_EQ(read(QStringLiteral("Cartão/cheio.txt")), QByteArray("sem espaço"));
    EXPECT_TRUE(names(QStringLiteral("Cartão")).contains(QStringLiteral("cheio.txt")));
    EXPECT_FALSE(backend->contents(phonePath(QStringLiteral("Cartão/cheio.txt"))));
    ASSERT_EQ(errorOf(::unlink(native(at(QStringLiteral("Cartão/cheio.txt"))).constData())), 0);
    EXPECT_FALSE(names(QStringLiteral("Cartão")).contains(QStringLiteral("cheio.txt")));
    EXPECT_EQ(upload(QStringLiteral("Cartão")), "done");
}

TEST_F(FuseMountTest, AnAnnouncedChangeOnThePhoneShows)
{
    makeStandardPhone();
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_FALSE(names(QStringLiteral("Cartão")).contains(QStringLiteral("nova.jpg")));
    const QString local = dir.filePath(QStringLiteral("nova.jpg"));
    {
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("nova");
    }
    ASSERT_TRUE(backend->upload(local, phonePath(QStringLiteral("Cartão")), QStringLiteral("nova.jpg"), {}));
    service->catalogChanged(kMountSerial);
    ASSERT_TRUE(link->notice(kMountSerial));
    EXPECT_TRUE(eventually([&] { return names(QStringLiteral("Cartão")).contains(QStringLiteral("nova.jpg")); }));
    EXPECT_EQ(read(QStringLiteral("Cartão/nova.jpg")), QByteArray("nova"));
}

TEST_F(FuseMountTest, AFailedMoveAfterTheRenameLeavesTheItemAsItWas)
{
    makeStandardPhone();
    ASSERT_NO_FATAL_FAILURE(start());
    qv::test::LogCapture capture;
    backend->failNext(phonescore::PhoneOperation::move, phonescore::PhoneError::unknown);
    EXPECT_EQ(errorOf(::rename(native(at(QStringLiteral("Interno/ação.txt"))).constData(),
                               native(at(QStringLiteral("Cartão/outro.txt"))).constData())),
              EIO);
    EXPECT_EQ(backend->contents(phonePath(QStringLiteral("Interno/ação.txt"))), QByteArray("olá"));
    EXPECT_FALSE(backend->contents(phonePath(QStringLiteral("Interno/outro.txt"))));
    EXPECT_TRUE(names(QStringLiteral("Interno")).contains(QStringLiteral("ação.txt")));
    EXPECT_FALSE(names(QStringLiteral("Cartão")).contains(QStringLiteral("outro.txt")));
}

TEST_F(FuseMountTest, WithoutAnAgentRequestsFailAfterTheWait)
{
    makeStandardPhone();
    ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("--agent-wait"), QStringLiteral("1")}, false));
    struct stat st {};
    EXPECT_EQ(::stat(native(at(QStringLiteral("Interno"))).constData(), &st), -1);
    EXPECT_EQ(errno, EHOSTDOWN);
}

TEST_F(FuseMountTest, AMalformedFrameDropsThatPeerAndAnAgentLinkingLaterIsServed)
{
    makeStandardPhone();
    ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("--agent-wait"), QStringLiteral("1")}, false));
    // A raw peer that sends bytes of no frame.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = native(socket());
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << errno;
    const char garbage[] = "\xff\xff\xff\xff not a frame at all";
    ASSERT_GT(::write(fd, garbage, sizeof garbage), 0);
    struct stat st {};
    EXPECT_EQ(::stat(native(at(QStringLiteral("Interno"))).constData(), &st), -1);
    EXPECT_EQ(errno, EHOSTDOWN);
    ::close(fd);
    linkTheAgent();
    EXPECT_TRUE(eventually([&] { return ::stat(native(at(QStringLiteral("Interno"))).constData(), &st) == 0; }));
}

TEST_F(FuseMountTest, ACatBlockedOnTheWaitEndsAtOnceWhenInterrupted)
{
    makeStandardPhone();
    ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("--agent-wait"), QStringLiteral("3600")}, false));
    QProcess cat;
    platform::ChildProcess::prepareAttached(cat);
    cat.start(QStringLiteral("cat"), {at(QStringLiteral("Interno/ação.txt"))});
    ASSERT_TRUE(cat.waitForStarted(20000));
    const QString wchan = QStringLiteral("/proc/%1/wchan").arg(cat.processId());
    ASSERT_TRUE(eventually([&] {
        QFile f(wchan);
        return f.open(QIODevice::ReadOnly) && f.readAll() == "request_wait_answer";
    }));
    ::kill(pid_t(cat.processId()), SIGINT);
    EXPECT_TRUE(cat.waitForFinished(20000));
}

}  // namespace
}  // namespace qv::handsetprovider::test

namespace qv::handsetprovider::test {
namespace {

/// An agent whose phone holds names no folder could: its records and contents are the test's.
class NamesAgent final : public phonesxpc::PhonesAgentProtocol {
public:
    std::vector<PhoneItemDTO> records;

    std::optional<PhoneItemDTO> find(const QString& id) const
    {
        for (const PhoneItemDTO& r : records) {
            if (r.id() == id)
                return r;
        }
        return std::nullopt;
    }
    void item(const QString&, const QString& id, RecordReply reply) override { reply({find(id), std::nullopt}); }
    void list(const QString&, const QString& folder, RecordsReply reply) override
    {
        std::vector<PhoneItemDTO> children;
        for (const PhoneItemDTO& r : records) {
            if (r.parentID() == folder)
                children.push_back(r);
        }
        reply({children, std::nullopt});
    }
    void listAll(const QString&, RecordsReply reply) override { reply({records, std::nullopt}); }
    void syncAnchor(const QString&, AnchorReply reply) override { reply(QStringLiteral("a-1")); }
    void download(const QString&, const QString& id, Fd into, ErrorReply reply) override
    {
        const QByteArray bytes = "contents of " + id.toUtf8();
        const bool ok = ::write(into->get(), bytes.constData(), size_t(bytes.size())) == bytes.size();
        reply(ok ? std::nullopt : std::optional(qv::SuiteError{QStringLiteral("app.quorvelle.phones"), 8, {}}));
    }
    void upload(const QString&, Fd, const QString&, const QString&, RecordReply reply) override { reply({}); }
    void replaceContents(const QString&, const QString&, Fd, RecordReply reply) override { reply({}); }
    void remove(const QString&, const QString&, ErrorReply reply) override { reply(std::nullopt); }
    void rename(const QString&, const QString&, const QString&, RecordReply reply) override { reply({}); }
    void move(const QString&, const QString&, const QString&, RecordReply reply) override { reply({}); }
    void createFolder(const QString&, const QString&, const QString&, RecordReply reply) override { reply({}); }
    void thumbnail(const QString&, const QString&, qint64, const QString&, DataReply reply) override { reply({}); }
    void cancelThumbnails(const QString&) override {}
};

TEST_F(FuseMountTest, NamesNoFolderCouldHoldBecomeSafeDistinctEntriesThatOpenTheRightFiles)
{
    makeStandardPhone();
    auto names = std::make_shared<NamesAgent>();
    const QString root = Containers::root();
    const auto file = [&](const char* id, const QString& name) {
        names->records.emplace_back(QString::fromLatin1(id), QStringLiteral("o1"), name, false, qint64(15),
                                    std::nullopt, std::nullopt, 127);
    };
    names->records.emplace_back(QStringLiteral("o1"), root, QStringLiteral("S"), true, std::nullopt, std::nullopt,
                                std::nullopt, 127);
    file("o2", QStringLiteral("a/b.txt"));
    file("o3", QStringLiteral("nul") + QChar(0) + u'x');
    file("o4", QStringLiteral(".."));
    const QString longName = QString(150, QChar(0x00E9)) + QStringLiteral(".jpg");  // 304 bytes
    file("o5", longName);
    file("o7", QStringLiteral("dup.jpg"));
    file("o6", QStringLiteral("dup.jpg"));
    file("o8", QString());
    agent.reset();
    ASSERT_NO_FATAL_FAILURE(start({}, false));
    link = std::make_unique<AgentLink>(socket(), names);
    ASSERT_TRUE(link->notice(kMountSerial));

    const QStringList listed = this->names(QStringLiteral("S"));
    ASSERT_EQ(listed.size(), 7) << listed.join(u'|').toStdString();
    const QString cut = QString(123, QChar(0x00E9)) + QStringLiteral(" (o5).jpg");
    EXPECT_LE(FileNameCodec::encode(cut).size(), 255);
    // Of two items of one name the one known first keeps it, in whatever order the agent lists them.
    const std::vector<std::pair<QString, QByteArray>> expected{
        {QStringLiteral("a") + QChar(0x2215) + QStringLiteral("b.txt"), "contents of o2"},
        {QStringLiteral("nul") + QChar(0x2400) + u'x', "contents of o3"},
        {QStringLiteral(".. (o4)"), "contents of o4"},
        {cut, "contents of o5"},
        {QStringLiteral("dup.jpg"), "contents of o6"},
        {QStringLiteral("dup (o7).jpg"), "contents of o7"},
        {QStringLiteral("-"), "contents of o8"},
    };
    for (const auto& [name, contents] : expected) {
        EXPECT_TRUE(listed.contains(name)) << name.toStdString();
        EXPECT_EQ(read(QStringLiteral("S/") + name), contents) << name.toStdString();
    }
}

}  // namespace
}  // namespace qv::handsetprovider::test
