#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "Common/LogCapture.h"
#include "PhonesXPC/ContractFixture.h"

namespace qv::phonesxpc {
namespace {

namespace PXI = PhonesXPCInterface;
using test::ContractLink;
using test::ContractSignal;
using test::kContractDomain;

int channelMemfd(const QByteArray& contents)
{
    const int fd = ::memfd_create("phones-contract", MFD_CLOEXEC);
    if (fd >= 0 && !contents.isEmpty()) {
        EXPECT_EQ(::write(fd, contents.constData(), size_t(contents.size())), contents.size());
    }
    return fd;
}

enum class ChannelTransport { pair, path };

bool joinChannel(ContractLink& link, ChannelTransport transport, QTemporaryDir& dir)
{
    if (transport == ChannelTransport::pair)
        return link.joinPair();
    return link.joinPath(dir.filePath(QStringLiteral("phones/SERIAL1 ☎\nx.sock")));
}

// Each op with a file handle delivers a descriptor the receiver can use; the sender sees the bytes through its own
// descriptor; the receiver's copy is closed once it lets go of it.
TEST(PhonesContractChannelTest, fileHandlesCrossAsDescriptorsTheReceiverOwns)
{
    for (const auto transport : {ChannelTransport::pair, ChannelTransport::path}) {
        QTemporaryDir dir;
        ContractLink link;
        ASSERT_TRUE(joinChannel(link, transport, dir)) << link.problem.toStdString();
        auto proxy = link.proxy();
        const int baseline = test::contractOpenDescriptors();

        link.agent->keepDescriptors = true;
        const int into = channelMemfd({});
        ContractSignal done;
        std::optional<qv::SuiteError> downloadError = qv::SuiteError{};
        proxy.download(
            kContractDomain, QStringLiteral("o12"), into,
            [&](std::optional<qv::SuiteError> e) {
                downloadError = std::move(e);
                done.add();
            },
            [&](const QString&) { done.add(); });
        ASSERT_TRUE(done.waitFor(1));
        EXPECT_FALSE(downloadError.has_value());
        EXPECT_EQ(test::contractReadAll(into), QByteArray("bytes of o12"));
        {
            // The agent holds a descriptor of its own, not the sender's number.
            const std::lock_guard lock(link.agent->mutex);
            ASSERT_EQ(link.agent->keptDescriptors.size(), 1u);
            EXPECT_NE(link.agent->keptDescriptors.front()->get(), into);
            EXPECT_EQ(::fcntl(link.agent->keptDescriptors.front()->get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
        }
        EXPECT_EQ(test::contractOpenDescriptors(), baseline + 2);
        ::close(into);
        {
            const std::lock_guard lock(link.agent->mutex);
            link.agent->keptDescriptors.clear();
            link.agent->keepDescriptors = false;
        }
        EXPECT_EQ(test::contractOpenDescriptors(), baseline);

        const int from = channelMemfd("hello phone");
        std::optional<RecordAnswer> uploaded;
        std::optional<RecordAnswer> replaced;
        proxy.upload(
            kContractDomain, from, QStringLiteral("o5"), QStringLiteral("Nota ☀\n.txt"),
            [&](RecordAnswer a) {
                uploaded = std::move(a);
                done.add();
            },
            [&](const QString&) { done.add(); });
        proxy.replaceContents(
            kContractDomain, QStringLiteral("o7"), from,
            [&](RecordAnswer a) {
                replaced = std::move(a);
                done.add();
            },
            [&](const QString&) { done.add(); });
        ASSERT_TRUE(done.waitFor(3));
        ::close(from);
        ASSERT_TRUE(uploaded && uploaded->item);
        EXPECT_EQ(uploaded->item->name(), QStringLiteral("Nota ☀\n.txt:hello phone"));
        EXPECT_EQ(uploaded->item->parentID(), QStringLiteral("o5"));
        EXPECT_EQ(uploaded->item->size(), 11);
        ASSERT_TRUE(replaced && replaced->item);
        EXPECT_EQ(replaced->item->name(), QStringLiteral("hello phone"));
        EXPECT_EQ(test::contractOpenDescriptors(), baseline);
    }
}

// Every reply shape of the agent's protocol, its errors included, meets its call.
TEST(PhonesContractChannelTest, everyOperationAnswersItsCall)
{
    ContractLink link;
    ASSERT_TRUE(link.joinPair());
    auto proxy = link.proxy();
    ContractSignal done;
    const auto failed = [&](const QString& reason) {
        ADD_FAILURE() << reason.toStdString();
        done.add();
    };
    std::vector<std::function<void()>> checks;
    int expected = 0;

    std::optional<RecordAnswer> item, elsewhere, renamed, moved, made;
    proxy.item(
        kContractDomain, QStringLiteral("o9"), [&](RecordAnswer a) { item = a, done.add(); }, failed);
    proxy.item(
        QStringLiteral("OTHER"), QStringLiteral("o9"), [&](RecordAnswer a) { elsewhere = a, done.add(); }, failed);
    proxy.rename(
        kContractDomain, QStringLiteral("o9"), QStringLiteral("novo"), [&](RecordAnswer a) { renamed = a, done.add(); },
        failed);
    proxy.move(
        kContractDomain, QStringLiteral("o9"), QStringLiteral("o4"), [&](RecordAnswer a) { moved = a, done.add(); },
        failed);
    proxy.createFolder(
        kContractDomain, QStringLiteral("Pasta"), QStringLiteral("o4"), [&](RecordAnswer a) { made = a, done.add(); },
        failed);
    std::optional<RecordsAnswer> storages, children, empty, everything;
    proxy.list(
        kContractDomain, PXI::rootContainerIdentifierText(), [&](RecordsAnswer a) { storages = a, done.add(); },
        failed);
    proxy.list(
        kContractDomain, QStringLiteral("o1"), [&](RecordsAnswer a) { children = a, done.add(); }, failed);
    proxy.list(
        kContractDomain, QStringLiteral("empty"), [&](RecordsAnswer a) { empty = a, done.add(); }, failed);
    proxy.listAll(
        kContractDomain, [&](RecordsAnswer a) { everything = a, done.add(); }, failed);
    QString anchor, otherAnchor;
    proxy.syncAnchor(
        kContractDomain, [&](QString a) { anchor = a, done.add(); }, failed);
    proxy.syncAnchor(
        QStringLiteral("OTHER"), [&](QString a) { otherAnchor = a, done.add(); }, failed);
    std::optional<qv::SuiteError> removed = qv::SuiteError{}, missing, dropped;
    proxy.remove(
        kContractDomain, QStringLiteral("o9"), [&](auto e) { removed = e, done.add(); }, failed);
    proxy.remove(
        kContractDomain, QStringLiteral("missing"), [&](auto e) { missing = e, done.add(); }, failed);
    proxy.remove(
        kContractDomain, QStringLiteral("dropped"), [&](auto e) { dropped = e, done.add(); }, failed);
    std::optional<DataAnswer> thumb, none;
    proxy.thumbnail(
        kContractDomain, QStringLiteral("o9"), 256, QStringLiteral("r1"), [&](DataAnswer a) { thumb = a, done.add(); },
        failed);
    proxy.thumbnail(
        kContractDomain, QStringLiteral("none"), 256, QStringLiteral("r1"), [&](DataAnswer a) { none = a, done.add(); },
        failed);
    expected = 16;
    ASSERT_TRUE(done.waitFor(expected));

    ASSERT_TRUE(item && item->item);
    EXPECT_EQ(item->item->id(), QStringLiteral("o9"));
    EXPECT_FALSE(item->error);
    ASSERT_TRUE(elsewhere && elsewhere->error);
    EXPECT_FALSE(elsewhere->item);
    EXPECT_EQ(elsewhere->error->domain, QStringLiteral("app.quorvelle.phones"));
    EXPECT_EQ(elsewhere->error->code, 0);
    EXPECT_EQ(renamed->item->name(), QStringLiteral("novo"));
    EXPECT_EQ(moved->item->parentID(), QStringLiteral("o4"));
    // The agent answered twice; only the first answer crossed.
    EXPECT_EQ(made->item->id(), QStringLiteral("o91"));
    EXPECT_TRUE(made->item->isFolder());
    ASSERT_TRUE(storages && storages->items);
    ASSERT_EQ(storages->items->size(), 1u);
    EXPECT_EQ(storages->items->front().parentID(), QStringLiteral("NSFileProviderRootContainerItemIdentifier"));
    ASSERT_TRUE(children && children->items);
    EXPECT_EQ(children->items->size(), 2u);
    EXPECT_EQ(children->items->at(1).size(), 0);
    ASSERT_TRUE(empty && empty->items);
    EXPECT_TRUE(empty->items->empty());
    ASSERT_TRUE(everything && everything->items);
    EXPECT_EQ(anchor, QStringLiteral("ABCDEF12-4"));
    EXPECT_EQ(otherAnchor, QStringLiteral("ABCDEF12-0"));
    EXPECT_FALSE(removed);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->code, 7);
    // The agent let go of the reply without answering: the call hears `unknown` rather than waiting.
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->code, 8);
    EXPECT_EQ(dropped->domain, QStringLiteral("app.quorvelle.phones"));
    ASSERT_TRUE(thumb && thumb->data);
    EXPECT_EQ(*thumb->data, QByteArray("PNG 256"));
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->data || none->error);
    EXPECT_TRUE(link.agentSide->isValid());
    EXPECT_TRUE(link.extensionSide->isValid());
}

// Calls from several threads of the extension, and notices from several threads of the agent, each meet their own
// answer or arrive, while the link stays up.
TEST(PhonesContractChannelTest, concurrentCallsMeetTheirRepliesAndNoticesArrive)
{
    ContractLink link;
    ASSERT_TRUE(link.joinPair());
    auto proxy = link.proxy();
    constexpr int kThreads = 8;
    constexpr int kPerThread = 40;
    std::atomic_int mismatches = 0;
    ContractSignal answered;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const QString id = QStringLiteral("o%1").arg(t * 1000 + i);
                const auto onError = [&](const QString&) {
                    ++mismatches;
                    answered.add();
                };
                if (i % 2 == 0) {
                    proxy.item(
                        kContractDomain, id,
                        [&, id](RecordAnswer a) {
                            if (!a.item || a.item->id() != id)
                                ++mismatches;
                            answered.add();
                        },
                        onError);
                } else {
                    proxy.thumbnail(
                        kContractDomain, id, 1 + i, QStringLiteral("r"),
                        [&, i](DataAnswer a) {
                            if (a.data != QByteArray("PNG ") + QByteArray::number(1 + i))
                                ++mismatches;
                            answered.add();
                        },
                        onError);
                }
            }
        });
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                EXPECT_TRUE(sendCatalogChanged(*link.agentSide, QStringLiteral("S%1").arg(t)));
        });
    }
    for (auto& thread : threads)
        thread.join();
    ASSERT_TRUE(answered.waitFor(kThreads * kPerThread));
    ASSERT_TRUE(link.extension->notices.waitFor(kThreads * kPerThread));
    EXPECT_EQ(mismatches.load(), 0);
    const std::lock_guard lock(link.extension->mutex);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(link.extension->changed.count(QStringLiteral("S%1").arg(t)), kPerThread);
}

TEST(PhonesContractChannelTest, aTwentyMebibyteWorkingSetArrivesWholeOverAPath)
{
    QTemporaryDir dir;
    ContractLink link;
    ASSERT_TRUE(joinChannel(link, ChannelTransport::path, dir)) << link.problem.toStdString();
    std::vector<PhoneItemDTO> set;
    const QString longName(1000, QChar(u'n'));
    qint64 bytes = 0;
    for (int i = 0; bytes < 20 * 1024 * 1024; ++i) {
        set.push_back(test::contractRecord(QStringLiteral("o%1").arg(i), QStringLiteral("o1"), longName, i));
        bytes += 1000;
    }
    link.agent->listAllAnswer = set;
    ContractSignal done;
    std::optional<RecordsAnswer> answer;
    link.proxy().listAll(
        kContractDomain,
        [&](RecordsAnswer a) {
            answer = std::move(a);
            done.add();
        },
        [&](const QString& reason) {
            ADD_FAILURE() << reason.toStdString();
            done.add();
        });
    ASSERT_TRUE(done.waitFor(1, std::chrono::seconds(60)));
    ASSERT_TRUE(answer && answer->items);
    EXPECT_EQ(*answer->items, set);
}

// The two one-way messages need no answer: a cancel releases the thumbnails it names with the cancelled error.
TEST(PhonesContractChannelTest, oneWayMessagesArriveWithoutAReply)
{
    ContractLink link;
    ASSERT_TRUE(link.joinPair());
    auto proxy = link.proxy();
    ContractSignal done;
    std::optional<DataAnswer> slow;
    proxy.thumbnail(
        kContractDomain, QStringLiteral("o9"), 64, QStringLiteral("slow"),
        [&](DataAnswer a) {
            slow = std::move(a);
            done.add();
        },
        [&](const QString&) { done.add(); });
    ASSERT_TRUE(link.agent->held.waitFor(1));
    EXPECT_TRUE(proxy.cancelThumbnails(QStringLiteral("slow")));
    ASSERT_TRUE(link.agent->cancels.waitFor(1));
    ASSERT_TRUE(done.waitFor(1));
    ASSERT_TRUE(slow && slow->error);
    EXPECT_EQ(slow->error->domain, QStringLiteral("NSCocoaErrorDomain"));
    EXPECT_EQ(slow->error->code, 3072);

    EXPECT_TRUE(sendCatalogChanged(*link.agentSide, kContractDomain));
    ASSERT_TRUE(link.extension->notices.waitFor(1));
    {
        const std::lock_guard lock(link.extension->mutex);
        EXPECT_EQ(link.extension->changed, QStringList{kContractDomain});
    }
    EXPECT_TRUE(link.agentSide->isValid());
    EXPECT_TRUE(link.extensionSide->isValid());
}

// When the link ends, every call still waiting fails once through its error handler and never hears a reply, even
// when the agent answers afterwards.
TEST(PhonesContractChannelTest, anEndedLinkFailsEveryPendingCallOnce)
{
    ContractLink link;
    ASSERT_TRUE(link.joinPair());
    auto proxy = link.proxy();
    std::atomic_int replies = 0;
    ContractSignal errors;
    constexpr int kPending = 5;
    for (int i = 0; i < kPending; ++i)
        proxy.item(
            kContractDomain, QStringLiteral("hold"), [&](RecordAnswer) { ++replies; },
            [&](const QString&) { errors.add(); });
    ASSERT_TRUE(link.agent->held.waitFor(kPending));
    link.agentSide->invalidate();
    ASSERT_TRUE(link.extensionEnded.waitFor(1));
    EXPECT_EQ(errors.count(), kPending);
    std::vector<PhonesAgentProtocol::RecordReply> late;
    {
        const std::lock_guard lock(link.agent->mutex);
        late.swap(link.agent->heldRecords);
    }
    for (auto& reply : late)
        reply({test::contractRecord(QStringLiteral("o1"), QStringLiteral("o0"), QStringLiteral("late")), std::nullopt});
    // A call on the ended link fails at once, through its error handler.
    proxy.item(
        kContractDomain, QStringLiteral("o1"), [&](RecordAnswer) { ++replies; }, [&](const QString&) { errors.add(); });
    ASSERT_TRUE(errors.waitFor(kPending + 1));
    EXPECT_EQ(errors.count(), kPending + 1);
    EXPECT_EQ(replies.load(), 0);
    EXPECT_EQ(link.extensionEnded.count(), 1);
}

}  // namespace
}  // namespace qv::phonesxpc

namespace qv::phonesxpc {
namespace {

// A working set past the frame cap cannot cross: the call fails through its error handler instead of waiting for a
// reply that never comes.
TEST(PhonesContractChannelTest, aReplyPastTheFrameCapFailsTheCall)
{
    ContractLink link;
    ASSERT_TRUE(link.joinPair());
    std::vector<PhoneItemDTO> set;
    const QString longName(4000, QChar(u'n'));
    for (int i = 0; i < 17 * 1024; ++i)
        set.push_back(test::contractRecord(QStringLiteral("o%1").arg(i), QStringLiteral("o1"), longName, i));
    link.agent->listAllAnswer = std::move(set);
    std::atomic_int replies = 0;
    ContractSignal failed;
    qv::test::LogCapture capture;
    link.proxy().listAll(
        kContractDomain, [&](RecordsAnswer) { ++replies; }, [&](const QString&) { failed.add(); });
    ASSERT_TRUE(failed.waitFor(1, std::chrono::seconds(60)));
    ASSERT_TRUE(link.extensionEnded.waitFor(1));
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(replies.load(), 0);
}

}  // namespace
}  // namespace qv::phonesxpc

namespace qv::phonesxpc {
namespace {

// A call the agent would refuse fails on the caller's side and leaves the link and its other calls alone.
TEST(PhonesContractChannelTest, aCallOffItsSchemaFailsWithoutEndingTheLink)
{
    ContractLink link;
    ASSERT_TRUE(link.joinPair());
    auto proxy = link.proxy();
    std::atomic_int replies = 0;
    QStringList reasons;
    std::mutex mutex;
    const auto failed = [&](const QString& reason) {
        const std::lock_guard lock(mutex);
        reasons.append(reason);
    };
    proxy.download(
        kContractDomain, QStringLiteral("o1"), -1, [&](auto) { ++replies; }, failed);
    proxy.upload(
        kContractDomain, -1, QStringLiteral("o1"), QStringLiteral("n"), [&](auto) { ++replies; }, failed);
    proxy.thumbnail(
        kContractDomain, QStringLiteral("o1"), 0, QStringLiteral("r"), [&](auto) { ++replies; }, failed);
    proxy.thumbnail(
        kContractDomain, QStringLiteral("o1"), PXI::maxThumbnailPixelSize + 1, QStringLiteral("r"),
        [&](auto) { ++replies; }, failed);
    {
        const std::lock_guard lock(mutex);
        ASSERT_EQ(reasons.size(), 4);
        EXPECT_TRUE(reasons[0].contains(QStringLiteral("0 descritores"))) << reasons[0].toStdString();
        EXPECT_TRUE(reasons[2].contains(QStringLiteral("maxPixelSize"))) << reasons[2].toStdString();
    }
    ContractSignal done;
    proxy.item(
        kContractDomain, QStringLiteral("o2"), [&](RecordAnswer) { done.add(); }, failed);
    ASSERT_TRUE(done.waitFor(1));
    EXPECT_EQ(replies.load(), 0);
    EXPECT_TRUE(link.extensionSide->isValid());
    EXPECT_TRUE(link.agentSide->isValid());
}

}  // namespace
}  // namespace qv::phonesxpc
