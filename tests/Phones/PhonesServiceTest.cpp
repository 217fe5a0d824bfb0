#include <gtest/gtest.h>

#include <future>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "Common/LogCapture.h"
#include "Phones/PhonesService.h"
#include "PhonesCore/FakePhoneBackend.h"
#include "PhonesCore/GatedPhoneBackend.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/Sha256.h"

namespace qv::phones {
namespace {

using namespace std::chrono_literals;
using phonescore::FakePhoneBackend;
using phonescore::ItemIdentityTable;
using phonescore::PhoneError;
using phonescore::PhoneKind;
using phonescore::PhoneOperation;
using phonescore::PhonePath;
using phonesxpc::DataAnswer;
using phonesxpc::RecordAnswer;
using phonesxpc::RecordsAnswer;
using FileOnDevice = PreservedUploads::FileOnDevice;

const QString kSerial = u"S1"_qs;
const QString kLogCategory = u"app.quorvelle.phones"_qs;

PhonePath svcPath(const QString& slashed)
{
    return PhonePath(slashed.split(QLatin1Char('/'), Qt::SkipEmptyParts));
}

// One reply, waited for; a second call of the reply is counted, never lost.
template <class T>
struct Reply {
    struct Shared {
        std::promise<T> promise;
        std::atomic<int> calls{0};
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::future<T> future = shared->promise.get_future();

    std::function<void(T)> fn()
    {
        return [s = shared](T value) {
            if (s->calls.fetch_add(1) == 0)
                s->promise.set_value(std::move(value));
        };
    }
    bool ready() { return future.wait_for(0s) == std::future_status::ready; }
    T get()
    {
        if (future.wait_for(30s) != std::future_status::ready) {
            ADD_FAILURE() << "no reply";
            return T{};
        }
        return future.get();
    }
};

ThumbnailRendering passThrough()
{
    return {[](const QString& name) { return name.endsWith(QLatin1String(".jpg")); },
            [](const QByteArray& data, qint64) { return std::optional<QByteArray>(data); }};
}

platform::XpcFd openFd(const QString& file, int flags)
{
    const int fd = ::open(FileNameCodec::encode(file).constData(), flags | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0) << qPrintable(file);
    return std::make_shared<UniqueFd>(fd);
}

QByteArray readFile(const QString& file)
{
    QFile in(file);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    return in.readAll();
}

struct ServiceRig {
    QTemporaryDir dir;
    std::shared_ptr<FakePhoneBackend> backend;
    std::unique_ptr<PhonesService> service;

    explicit ServiceRig(QHash<PhonePath, QByteArray> files = {}, QList<PhonePath> folders = {})
        : backend(std::make_shared<FakePhoneBackend>(PhoneKind::android, std::move(files), std::move(folders)))
    {
        service = std::make_unique<PhonesService>(IdentityStore(dir.filePath(u"ids"_qs)), transfer(), passThrough());
        service->attach(kSerial, backend, std::make_shared<phonescore::ManualSleeper>());
    }
    ~ServiceRig() { EXPECT_TRUE(service->waitForIdle(30s)); }

    QString transfer() const { return dir.filePath(u"cache/quorvelle/phones/transfer"_qs); }
    QStringList transferFiles() const { return QDir(transfer()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    QString local(const QByteArray& bytes, const QString& name = u"local"_qs)
    {
        const QString file = dir.filePath(name);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        return file;
    }

    std::vector<phonesxpc::PhoneItemDTO> list(const QString& folder)
    {
        Reply<RecordsAnswer> reply;
        service->list(kSerial, folder, reply.fn());
        auto answer = reply.get();
        EXPECT_FALSE(answer.error) << qPrintable(answer.error ? answer.error->message : QString());
        return answer.items.value_or(std::vector<phonesxpc::PhoneItemDTO>{});
    }
    RecordAnswer upload(const QByteArray& bytes, const QString& parent, const QString& name)
    {
        Reply<RecordAnswer> reply;
        service->upload(kSerial, openFd(local(bytes), O_RDONLY), parent, name, reply.fn());
        return reply.get();
    }
    RecordAnswer replace(const QString& id, const QByteArray& bytes)
    {
        Reply<RecordAnswer> reply;
        service->replaceContents(kSerial, id, openFd(local(bytes), O_RDONLY), reply.fn());
        return reply.get();
    }
};

TEST(PhonesServiceTest, AnchorsCountChangesPerPhoneAttachedOrNot)
{
    ServiceRig rig;
    const QString run = rig.service->runID();
    EXPECT_TRUE(QRegularExpression(u"^[0-9A-F]{8}$"_qs).match(run).hasMatch()) << qPrintable(run);

    bool answered = false;
    rig.service->syncAnchor(u"never"_qs, [&](const QString& anchor) {
        answered = true;
        EXPECT_EQ(anchor, run + u"-0"_qs);
    });
    EXPECT_TRUE(answered) << "the anchor is answered before the call returns";

    rig.service->catalogChanged(u"never"_qs);
    rig.service->catalogChanged(u"never"_qs);
    EXPECT_EQ(rig.service->anchor(u"never"_qs), run + u"-2"_qs);

    // A change made through the service counts for its phone alone, and survives detach and re-attach.
    Reply<RecordAnswer> made;
    rig.service->createFolder(kSerial, u"New"_qs, ItemIdentityTable::rootIdentifier, made.fn());
    ASSERT_FALSE(made.get().error);
    EXPECT_EQ(rig.service->anchor(kSerial), run + u"-1"_qs);
    rig.service->detach(kSerial);
    rig.service->attach(kSerial, rig.backend, std::make_shared<phonescore::ManualSleeper>());
    EXPECT_EQ(rig.service->anchor(kSerial), run + u"-1"_qs);

    ServiceRig next;
    EXPECT_NE(next.service->runID(), run);
    EXPECT_EQ(next.service->anchor(kSerial), next.service->runID() + u"-0"_qs);
}

TEST(PhonesServiceTest, RequestsForAPhoneWithoutDomainAreAnsweredAtOnceDescriptorsClosedFirst)
{
    ServiceRig rig;
    const QString none = u"gone"_qs;
    const QString file = rig.local("bytes");
    qv::test::LogCapture log;

    struct Case {
        const char* name;
        std::function<void(platform::XpcFd fd, std::function<void(std::optional<SuiteError>)> done)> run;
        bool passesFd;
    };
    auto record = [](auto done) { return [done](RecordAnswer a) { done(a.item ? std::nullopt : a.error); }; };
    auto records = [](auto done) { return [done](RecordsAnswer a) { done(a.items ? std::nullopt : a.error); }; };
    const QList<Case> cases = {
        {"item", [&](auto, auto done) { rig.service->item(none, u"o1"_qs, record(done)); }, false},
        {"list", [&](auto, auto done) { rig.service->list(none, u"o1"_qs, records(done)); }, false},
        {"listAll", [&](auto, auto done) { rig.service->listAll(none, records(done)); }, false},
        {"download", [&](auto fd, auto done) { rig.service->download(none, u"o1"_qs, std::move(fd), done); }, true},
        {"upload",
         [&](auto fd, auto done) { rig.service->upload(none, std::move(fd), u"o1"_qs, u"n"_qs, record(done)); }, true},
        {"replace",
         [&](auto fd, auto done) { rig.service->replaceContents(none, u"o1"_qs, std::move(fd), record(done)); }, true},
        {"remove", [&](auto, auto done) { rig.service->remove(none, u"o1"_qs, done); }, false},
        {"rename", [&](auto, auto done) { rig.service->rename(none, u"o1"_qs, u"n"_qs, record(done)); }, false},
        {"move", [&](auto, auto done) { rig.service->move(none, u"o1"_qs, u"o2"_qs, record(done)); }, false},
        {"createFolder", [&](auto, auto done) { rig.service->createFolder(none, u"n"_qs, u"o1"_qs, record(done)); },
         false},
        {"thumbnail",
         [&](auto, auto done) {
             rig.service->thumbnail(none, u"o1"_qs, 64, u"r"_qs, [done](DataAnswer a) { done(a.error); });
         },
         false},
    };
    for (const Case& c : cases) {
        platform::XpcFd fd = openFd(file, O_RDWR);
        std::weak_ptr<UniqueFd> weak = fd;
        bool answered = false;
        c.run(std::move(fd), [&](std::optional<SuiteError> error) {
            answered = true;
            ASSERT_TRUE(error) << c.name;
            EXPECT_EQ(error->domain, u"app.quorvelle.phones"_qs) << c.name;
            EXPECT_EQ(error->code, 0) << c.name;
            if (c.passesFd)
                EXPECT_TRUE(weak.expired()) << c.name << ": the descriptor is closed before the reply";
        });
        EXPECT_TRUE(answered) << c.name;
    }
    EXPECT_EQ(log.messages(kLogCategory), QStringList{u"miniatura: falha (código 0)"_qs});
    EXPECT_TRUE(rig.service->waitForIdle(1s));
    EXPECT_EQ(rig.backend->opens(), 0);
}

TEST(PhonesServiceTest, EmptyDownloadsAndUploadsMoveNoBytes)
{
    ServiceRig rig({{svcPath(u"empty"_qs), QByteArray()}});
    const auto listed = rig.list(ItemIdentityTable::rootIdentifier);
    ASSERT_EQ(listed.size(), 1u);

    const QString target = rig.local("", u"target"_qs);
    Reply<std::optional<SuiteError>> downloaded;
    rig.service->download(kSerial, listed.front().id(), openFd(target, O_WRONLY), downloaded.fn());
    EXPECT_FALSE(downloaded.get());
    EXPECT_EQ(QFileInfo(target).size(), 0);

    auto uploaded = rig.upload(QByteArray(), ItemIdentityTable::rootIdentifier, u"new"_qs);
    ASSERT_TRUE(uploaded.item);
    EXPECT_EQ(uploaded.item->size(), 0);
    EXPECT_EQ(rig.backend->contents(svcPath(u"new"_qs)), QByteArray());
    const QSet<FileOnDevice> expected = {{{u"new"_qs}, 0, Sha256::digest(QByteArray())}};
    EXPECT_EQ(rig.service->takeConfirmedUploads(kSerial), expected);
    ASSERT_TRUE(rig.service->waitForIdle(30s));
    EXPECT_TRUE(rig.transferFiles().isEmpty());
}

TEST(PhonesServiceTest, ConfirmationsAreReplacedDroppedCarriedAndTakenOnce)
{
    ServiceRig rig({}, {svcPath(u"Docs"_qs)});
    const auto listed = rig.list(ItemIdentityTable::rootIdentifier);
    ASSERT_EQ(listed.size(), 1u);
    const QString docs = listed.front().id();
    qv::test::LogCapture log;

    auto first = rig.upload("12345", docs, u"a.txt"_qs);
    ASSERT_TRUE(first.item);
    auto second = rig.upload("xy", docs, u"b.txt"_qs);
    ASSERT_TRUE(second.item);
    // A replacement replaces the size and hash.
    ASSERT_TRUE(rig.replace(first.item->id(), "1234567").item);
    // An upload onto a confirmed path that fails drops its confirmation.
    auto clash = rig.upload("zz", docs, u"b.txt"_qs);
    ASSERT_TRUE(clash.error);
    EXPECT_EQ(clash.error->code, phonescore::errorCode(PhoneError::nameCollision));

    // A renamed folder carries its confirmations along.
    Reply<RecordAnswer> renamed;
    rig.service->rename(kSerial, docs, u"Papers"_qs, renamed.fn());
    ASSERT_TRUE(renamed.get().item);

    const QSet<FileOnDevice> expected = {{{u"Papers"_qs, u"a.txt"_qs}, 7, Sha256::digest("1234567")}};
    EXPECT_EQ(rig.service->takeConfirmedUploads(kSerial), expected);
    EXPECT_TRUE(rig.service->takeConfirmedUploads(kSerial).isEmpty());

    // A deleted item takes its confirmation along.
    auto third = rig.upload("abc", ItemIdentityTable::rootIdentifier, u"c.txt"_qs);
    ASSERT_TRUE(third.item);
    Reply<std::optional<SuiteError>> removed;
    rig.service->remove(kSerial, third.item->id(), removed.fn());
    EXPECT_FALSE(removed.get());
    EXPECT_TRUE(rig.service->takeConfirmedUploads(kSerial).isEmpty());
}

TEST(PhonesServiceTest, AMultiMegabyteDownloadArrivesWholeAfterTheAgentClosedItsDescriptor)
{
    QByteArray contents(5 * 1024 * 1024 + 123, Qt::Uninitialized);
    std::mt19937 random(7);
    for (char& byte : contents)
        byte = char(random());
    ServiceRig rig({{svcPath(u"DCIM/video.mp4"_qs), contents}}, {svcPath(u"DCIM"_qs)});
    ASSERT_EQ(rig.list(ItemIdentityTable::rootIdentifier).size(), 1u);
    const auto inside = rig.list(u"o1"_qs);
    ASSERT_EQ(inside.size(), 1u);

    const QString target = rig.local("", u"target"_qs);
    platform::XpcFd fd = openFd(target, O_WRONLY);
    std::weak_ptr<UniqueFd> weak = fd;
    Reply<bool> closedFirst;
    rig.service->download(kSerial, inside.front().id(), std::move(fd),
                          [done = closedFirst.fn(), weak](std::optional<SuiteError> error) {
                              EXPECT_FALSE(error);
                              done(weak.expired());
                          });
    EXPECT_TRUE(closedFirst.get());
    EXPECT_TRUE(readFile(target) == contents);
    ASSERT_TRUE(rig.service->waitForIdle(30s));
    EXPECT_TRUE(rig.transferFiles().isEmpty());
    const QFileInfo folder(rig.transfer());
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
}

TEST(PhonesServiceTest, ATransferFolderThatIsNotTheUsersAloneIsRefused)
{
    struct Case {
        const char* name;
        std::function<bool(const QString& transfer, const QString& elsewhere)> prepare;
    };
    const QList<Case> cases = {
        {"symbolic link",
         [](const QString& transfer, const QString& elsewhere) {
             QDir().mkpath(QFileInfo(transfer).path());
             return QFile::link(elsewhere, transfer);
         }},
        {"open to others",
         [](const QString& transfer, const QString&) {
             return QDir().mkpath(transfer) && ::chmod(FileNameCodec::encode(transfer).constData(), 0777) == 0;
         }},
        {"another user's",
         [](const QString& transfer, const QString&) {
             // Only root can give a folder away; as anyone else the folder is ours and this case cannot be set up.
             return ::geteuid() == 0 && QDir().mkpath(transfer)
                    && ::chmod(FileNameCodec::encode(transfer).constData(), 0700) == 0
                    && ::chown(FileNameCodec::encode(transfer).constData(), 65534, 65534) == 0;
         }},
    };
    for (const Case& c : cases) {
        if (std::string_view(c.name) == "another user's" && ::geteuid() != 0)
            continue;
        ServiceRig rig({{svcPath(u"a.txt"_qs), "phone bytes"}});
        const QString elsewhere = rig.dir.filePath(u"elsewhere"_qs);
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        ASSERT_TRUE(c.prepare(rig.transfer(), elsewhere)) << c.name;
        ASSERT_EQ(rig.list(ItemIdentityTable::rootIdentifier).size(), 1u);

        qv::test::LogCapture log;
        Reply<std::optional<SuiteError>> downloaded;
        rig.service->download(kSerial, u"o1"_qs, openFd(rig.local("", u"target"_qs), O_WRONLY), downloaded.fn());
        auto error = downloaded.get();
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->code, phonescore::errorCode(PhoneError::unknown)) << c.name;
        auto uploaded = rig.upload("mine", ItemIdentityTable::rootIdentifier, u"b.txt"_qs);
        EXPECT_TRUE(uploaded.error) << c.name;
        ASSERT_TRUE(rig.service->waitForIdle(30s));
        EXPECT_TRUE(QDir(elsewhere).isEmpty()) << c.name;
        EXPECT_TRUE(rig.transferFiles().isEmpty()) << c.name;
        const QStringList lines = log.messages(kLogCategory);
        ASSERT_FALSE(lines.isEmpty()) << c.name;
        EXPECT_TRUE(lines.first().startsWith(u"pasta de transferência recusada: "_qs)) << qPrintable(lines.first());
        EXPECT_EQ(lines.last(), u"operação no aparelho falhou: PhoneError app.quorvelle.phones 8 unknown"_qs);
        EXPECT_FALSE(rig.backend->contents(svcPath(u"b.txt"_qs)));
    }
}

TEST(PhonesServiceTest, ARequestFinishesOnTheDomainItFoundWhenTheSerialIsAttachedAnew)
{
    auto inner =
        std::make_shared<FakePhoneBackend>(PhoneKind::android, QHash<PhonePath, QByteArray>{{svcPath(u"old"_qs), "o"}});
    auto gated = std::make_shared<phonescore::test::GatedPhoneBackend>(inner);
    ServiceRig rig;
    rig.service->attach(kSerial, gated, std::make_shared<phonescore::ManualSleeper>());
    gated->listGate.close();
    Reply<RecordsAnswer> listed;
    rig.service->list(kSerial, ItemIdentityTable::rootIdentifier, listed.fn());
    ASSERT_TRUE(gated->listGate.waitForHeld(1));

    auto fresh =
        std::make_shared<FakePhoneBackend>(PhoneKind::android, QHash<PhonePath, QByteArray>{{svcPath(u"new"_qs), "n"}});
    rig.service->attach(kSerial, fresh, std::make_shared<phonescore::ManualSleeper>());
    EXPECT_EQ(rig.service->attachedSerials(), QStringList{kSerial});
    gated->listGate.open();
    auto answer = listed.get();
    ASSERT_TRUE(answer.items);
    ASSERT_EQ(answer.items->size(), 1u);
    EXPECT_EQ(answer.items->front().name(), u"old"_qs);
    ASSERT_TRUE(rig.service->waitForIdle(30s));
    EXPECT_FALSE(inner->isOpen()) << "the replaced domain was closed";

    const auto now = rig.list(ItemIdentityTable::rootIdentifier);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now.front().name(), u"new"_qs);
}

TEST(PhonesServiceTest, DetachReturnsOnceThePhoneIsClosed)
{
    ServiceRig rig({{svcPath(u"a"_qs), "1"}});
    ASSERT_EQ(rig.list(ItemIdentityTable::rootIdentifier).size(), 1u);
    ASSERT_TRUE(rig.backend->isOpen());
    rig.service->catalogChanged(kSerial);
    rig.service->recordUpload(kSerial, svcPath(u"a"_qs), 1, Sha256::digest("1"));
    rig.service->detach(kSerial);
    EXPECT_FALSE(rig.backend->isOpen());
    EXPECT_TRUE(rig.service->attachedSerials().isEmpty());
    rig.service->detach(kSerial);
    EXPECT_EQ(rig.service->anchor(kSerial), rig.service->runID() + u"-1"_qs);
    EXPECT_EQ(rig.service->takeConfirmedUploads(kSerial).size(), 1);
}

TEST(PhonesServiceTest, ThumbnailFailuresCancelledOrUnknown)
{
    auto inner = std::make_shared<FakePhoneBackend>(
        PhoneKind::android,
        QHash<PhonePath, QByteArray>{{svcPath(u"DCIM/a.jpg"_qs), "a"}, {svcPath(u"DCIM/b.jpg"_qs), "b"}},
        QList<PhonePath>{svcPath(u"DCIM"_qs)});
    inner->setThumbnail(QByteArray("A"), svcPath(u"DCIM/a.jpg"_qs));
    auto gated = std::make_shared<phonescore::test::GatedPhoneBackend>(inner);
    ServiceRig rig;
    rig.service->attach(kSerial, gated, std::make_shared<phonescore::ManualSleeper>());
    ASSERT_EQ(rig.list(ItemIdentityTable::rootIdentifier).size(), 1u);
    ASSERT_EQ(rig.list(u"o1"_qs).size(), 2u);

    qv::test::LogCapture log;
    gated->thumbnailGate.close();
    Reply<DataAnswer> running;
    rig.service->thumbnail(kSerial, u"o2"_qs, 64, u"first"_qs, running.fn());
    ASSERT_TRUE(gated->thumbnailGate.waitForHeld(1));
    Reply<DataAnswer> waiting;
    rig.service->thumbnail(kSerial, u"o3"_qs, 64, u"second"_qs, waiting.fn());
    // Its job ends once the request waits in the queue.
    ASSERT_TRUE(rig.service->waitForIdle(30s));
    rig.service->cancelThumbnails(u"second"_qs);
    auto cancelled = waiting.get();
    EXPECT_FALSE(cancelled.data);
    ASSERT_TRUE(cancelled.error);
    EXPECT_EQ(cancelled.error->domain, u"NSCocoaErrorDomain"_qs);
    EXPECT_EQ(cancelled.error->code, 3072);
    gated->thumbnailGate.open();
    EXPECT_EQ(running.get().data, QByteArray("A"));
    EXPECT_TRUE(log.messages(kLogCategory).isEmpty());

    Reply<DataAnswer> unknown;
    rig.service->thumbnail(kSerial, u"o77"_qs, 64, u"third"_qs, unknown.fn());
    auto missing = unknown.get();
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->code, 7);
    EXPECT_EQ(log.messages(kLogCategory),
              (QStringList{u"operação no aparelho falhou: PhoneError app.quorvelle.phones 7 notFound"_qs,
                           u"miniatura: falha (código 7)"_qs}));
    rig.service->cancelThumbnails(u"nothing"_qs);
}

// A phone whose listing throws: a failure that is no phone error.
class ThrowingBackend final : public phonescore::PhoneBackend {
public:
    phonescore::PhoneCapabilities capabilities() const override { return phonescore::PhoneCapabilities::android; }
    Expected<void, PhoneError> open(std::stop_token) override { return {}; }
    void close(std::stop_token) override {}
    Expected<QList<phonescore::PhoneObject>, PhoneError> list(const PhonePath&, std::stop_token) override
    {
        throw std::runtime_error("broken");
    }
    Expected<std::optional<QList<phonescore::PhoneObject>>, PhoneError> listAll(std::stop_token) override
    {
        return std::nullopt;
    }
    Expected<void, PhoneError> download(const PhonePath&, const QString&, std::stop_token) override { return {}; }
    Expected<std::optional<QByteArray>, PhoneError> thumbnail(const PhonePath&, int, std::stop_token) override
    {
        return std::nullopt;
    }
    Expected<phonescore::PhoneObject, PhoneError> upload(const QString&, const PhonePath&, const QString&,
                                                         std::stop_token) override
    {
        return Unexpected(PhoneError::unknown);
    }
    Expected<void, PhoneError> delete_(const PhonePath&, std::stop_token) override { return {}; }
    Expected<phonescore::PhoneObject, PhoneError> rename(const PhonePath&, const QString&, std::stop_token) override
    {
        return Unexpected(PhoneError::unknown);
    }
    Expected<phonescore::PhoneObject, PhoneError> move(const PhonePath&, const PhonePath&, std::stop_token) override
    {
        return Unexpected(PhoneError::unknown);
    }
    Expected<phonescore::PhoneObject, PhoneError> createFolder(const QString&, const PhonePath&,
                                                               std::stop_token) override
    {
        return Unexpected(PhoneError::unknown);
    }
};

TEST(PhonesServiceTest, AFailureThatIsNoPhoneErrorReachesThePeerAsUnknown)
{
    ServiceRig rig;
    rig.service->attach(kSerial, std::make_shared<ThrowingBackend>(), std::make_shared<phonescore::ManualSleeper>());
    qv::test::LogCapture log;
    Reply<RecordsAnswer> listed;
    rig.service->list(kSerial, ItemIdentityTable::rootIdentifier, listed.fn());
    auto answer = listed.get();
    EXPECT_FALSE(answer.items);
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->domain, u"app.quorvelle.phones"_qs);
    EXPECT_EQ(answer.error->code, 8);
    const QStringList lines = log.messages(kLogCategory);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(u"operação no aparelho falhou: "_qs));
    EXPECT_TRUE(lines.first().endsWith(u" std 0 -"_qs)) << qPrintable(lines.first());
}

TEST(PhonesServiceTest, FailedChangesLeaveAnchorsAndConfirmationsAlone)
{
    ServiceRig rig({{svcPath(u"a"_qs), "1"}});
    ASSERT_EQ(rig.list(ItemIdentityTable::rootIdentifier).size(), 1u);
    rig.backend->failNext(PhoneOperation::upload, PhoneError::noSpace);
    qv::test::LogCapture log;
    auto uploaded = rig.upload("big", ItemIdentityTable::rootIdentifier, u"b"_qs);
    ASSERT_TRUE(uploaded.error);
    EXPECT_EQ(uploaded.error->code, 3);
    EXPECT_EQ(log.messages(kLogCategory),
              QStringList{u"operação no aparelho falhou: PhoneError app.quorvelle.phones 3 noSpace"_qs});
    EXPECT_EQ(rig.service->anchor(kSerial), rig.service->runID() + u"-0"_qs);
    EXPECT_TRUE(rig.service->takeConfirmedUploads(kSerial).isEmpty());
    ASSERT_TRUE(rig.service->waitForIdle(30s));
    EXPECT_TRUE(rig.transferFiles().isEmpty());
}

}  // namespace
}  // namespace qv::phones
