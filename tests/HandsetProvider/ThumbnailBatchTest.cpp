#include <cmath>
#include <limits>

#include <QElapsedTimer>
#include <QThread>

#include "ChannelFixture.h"
#include "Common/LogCapture.h"
#include "Common/Qvctl.h"
#include "HandsetProvider/PhonesProviderExtension.h"
#include "PhonesXPC/ErrorRecord.h"
#include "PhonesXPC/PhoneErrorCode.h"

namespace qv::handsetprovider::test {
namespace {

const QString kSerial = QStringLiteral("S1");

/// An agent whose thumbnails the test scripts: an answer per item, or held until released. Records every call.
class ThumbnailAgent final : public phonesxpc::PhonesAgentProtocol {
public:
    struct Call {
        QString item;
        qint64 pixels = 0;
        QString request;
    };
    std::mutex mutex;
    QHash<QString, phonesxpc::DataAnswer> answers;
    bool hold = false;
    std::vector<std::function<void()>> held;
    std::vector<Call> calls;
    QStringList cancels;
    Counter called;
    Counter cancelled;

    void item(const QString&, const QString&, RecordReply reply) override { reply({}); }
    void list(const QString&, const QString&, RecordsReply reply) override { reply({}); }
    void listAll(const QString&, RecordsReply reply) override { reply({}); }
    void syncAnchor(const QString&, AnchorReply reply) override { reply(QStringLiteral("a")); }
    void download(const QString&, const QString&, Fd, ErrorReply reply) override { reply(std::nullopt); }
    void upload(const QString&, Fd, const QString&, const QString&, RecordReply reply) override { reply({}); }
    void replaceContents(const QString&, const QString&, Fd, RecordReply reply) override { reply({}); }
    void remove(const QString&, const QString&, ErrorReply reply) override { reply(std::nullopt); }
    void rename(const QString&, const QString&, const QString&, RecordReply reply) override { reply({}); }
    void move(const QString&, const QString&, const QString&, RecordReply reply) override { reply({}); }
    void createFolder(const QString&, const QString&, const QString&, RecordReply reply) override { reply({}); }
    void thumbnail(const QString&, const QString& item, qint64 pixels, const QString& request, DataReply reply) override
    {
        std::function<void()> answer;
        {
            const std::lock_guard lock(mutex);
            calls.push_back({item, pixels, request});
            answer = [reply = std::move(reply), a = answers.value(item)] { reply(a); };
            if (hold) {
                held.push_back(std::move(answer));
                answer = nullptr;
            }
        }
        called.add();
        if (answer)
            answer();
    }
    void cancelThumbnails(const QString& request) override
    {
        {
            const std::lock_guard lock(mutex);
            cancels << request;
        }
        cancelled.add();
    }
    void release()
    {
        std::vector<std::function<void()>> now;
        {
            const std::lock_guard lock(mutex);
            now.swap(held);
        }
        for (auto& answer : now)
            answer();
    }
};

/// A client whose link always fails, with an error of its own.
class FailingClient final : public AgentClient {
public:
    qv::SuiteError error{QStringLiteral("app.quorvelle.test"), 77, QStringLiteral("ligação caiu")};
    void withAgent(Failure failure, Body) override { failure(error); }
};

/// What the system's two handlers saw.
struct Answers {
    struct Item {
        QString identifier;
        std::optional<QByteArray> data;
        std::optional<ProviderError> error;
    };
    std::mutex mutex;
    std::vector<Item> items;
    std::vector<std::optional<qv::SuiteError>> finals;
    Counter itemCount;
    Counter finalCount;

    ThumbnailBatch::PerThumbnail perThumbnail()
    {
        return [this](const QString& id, std::optional<QByteArray> data, std::optional<ProviderError> error) {
            {
                const std::lock_guard lock(mutex);
                items.push_back({id, std::move(data), std::move(error)});
            }
            itemCount.add();
        };
    }
    ThumbnailBatch::Completion completion()
    {
        return [this](std::optional<qv::SuiteError> error) {
            {
                const std::lock_guard lock(mutex);
                finals.push_back(std::move(error));
            }
            finalCount.add();
        };
    }
};

class ThumbnailBatchTest : public ChannelFixture {
protected:
    std::shared_ptr<ThumbnailAgent> agent = std::make_shared<ThumbnailAgent>();
    std::unique_ptr<AgentLink> link;
    std::unique_ptr<PhonesProviderExtension> extension;

    void SetUp() override
    {
        ChannelFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("tmp"))));
        extension = makeExtension(channel);
        link = std::make_unique<AgentLink>(socketPath(), agent);
        ASSERT_TRUE(link->notice(kSerial));
    }
    void TearDown() override
    {
        extension.reset();
        link.reset();
        // The last answers let their batches go on the pool; the process must not end before.
        QElapsedTimer clock;
        clock.start();
        while (ThumbnailBatch::alive() > 0 && clock.elapsed() < 20000)
            QThread::msleep(5);
        EXPECT_EQ(ThumbnailBatch::alive(), 0);
        ChannelFixture::TearDown();
    }
    std::unique_ptr<PhonesProviderExtension> makeExtension(std::shared_ptr<AgentClient> client)
    {
        PhonesProviderExtension::Options options;
        options.serial = kSerial;
        options.client = std::move(client);
        options.temporaryDirectory = dir.filePath(QStringLiteral("tmp"));
        return std::make_unique<PhonesProviderExtension>(std::move(options));
    }
};

TEST(ThumbnailPixelSizeTest, TheLargerSideRoundedUpAndZeroForWhatIsNoSize)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double width, height;
        qint64 pixels;
    } cases[] = {
        {255.5, 100, 256},
        {100, 255.5, 256},
        {64, 64, 64},
        {0.1, 0, 1},
        {0, 0, 0},
        {-5, -3, 0},
        {inf, 10, 0},
        {10, inf, 0},
        {nan, nan, 0},
        {nan, 10, 10},
        {-inf, -inf, 0},
        {1e300, 1, 0},
        {9.2e18, 1, 9200000000000000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PhonesProviderExtension::maxPixelSize(c.width, c.height), c.pixels) << c.width << " x " << c.height;
}

TEST(ThumbnailPixelSizeTest, QvctlPrintsThePixelSizeABatchAsksFor)
{
    const struct {
        const char* width;
        const char* height;
        const char* pixels;
    } cases[] = {{"255.5", "100", "256"}, {"0", "0", "0"}, {"inf", "3", "0"}, {"nan", "nan", "0"}, {"-2", "0.25", "1"}};
    for (const auto& c : cases) {
        const auto result =
            qv::test::qvctl({QStringLiteral("phones"), QStringLiteral("thumbnails"), QStringLiteral("--pixel-size"),
                             QString::fromLatin1(c.width), QString::fromLatin1(c.height)});
        EXPECT_EQ(result.exitCode, 0) << c.width;
        EXPECT_EQ(result.out, QString::fromLatin1(c.pixels)) << c.width << " x " << c.height;
    }
    EXPECT_EQ(qv::test::qvctl({QStringLiteral("phones"), QStringLiteral("thumbnails"), QStringLiteral("--pixel-size"),
                               QStringLiteral("wide")})
                  .exitCode,
              2);
}

TEST_F(ThumbnailBatchTest, DuplicateIdentifiersAreAskedAndAnsweredOnceUnderOneUpperCaseRequest)
{
    agent->answers[QStringLiteral("o1")] = {QByteArray("jpeg-1"), std::nullopt};
    agent->answers[QStringLiteral("o2")] = {QByteArray("jpeg-2"), std::nullopt};
    Answers seen;
    qv::test::LogCapture capture;
    const auto progress = extension->fetchThumbnails({QStringLiteral("o1"), QStringLiteral("o1"), QStringLiteral("o2")},
                                                     255.5, 100, seen.perThumbnail(), seen.completion());
    EXPECT_EQ(progress->totalUnitCount(), 2);
    ASSERT_TRUE(seen.finalCount.waitFor(1));
    EXPECT_EQ(seen.itemCount.count(), 2);
    EXPECT_EQ(progress->completedUnitCount(), 2);
    {
        const std::lock_guard lock(agent->mutex);
        ASSERT_EQ(agent->calls.size(), 2u);
        QStringList items{agent->calls[0].item, agent->calls[1].item};
        items.sort();
        EXPECT_EQ(items, (QStringList{QStringLiteral("o1"), QStringLiteral("o2")}));
        const QString request = agent->calls[0].request;
        EXPECT_EQ(agent->calls[1].request, request);
        EXPECT_EQ(request.size(), 36);
        EXPECT_EQ(request, request.toUpper());
        EXPECT_FALSE(QUuid::fromString(request).isNull());
        EXPECT_EQ(agent->calls[0].pixels, 256);
    }
    {
        const std::lock_guard lock(seen.mutex);
        EXPECT_EQ(seen.finals, (std::vector<std::optional<qv::SuiteError>>{std::nullopt}));
        for (const auto& item : seen.items) {
            EXPECT_FALSE(item.error);
            EXPECT_EQ(item.data, item.identifier == u"o1" ? QByteArray("jpeg-1") : QByteArray("jpeg-2"));
        }
    }
    EXPECT_TRUE(capture.messages().contains(
        QStringLiteral("miniaturas: 2 pedida(s) a 256 px — 2 entregue(s), 0 sem miniatura, 0 com erro")));
}

TEST_F(ThumbnailBatchTest, AnEmptyRequestAnswersAtOnceWithItsLogLine)
{
    Answers seen;
    qv::test::LogCapture capture;
    const auto progress = extension->fetchThumbnails({}, 64, 48, seen.perThumbnail(), seen.completion());
    EXPECT_EQ(progress->totalUnitCount(), 0);
    ASSERT_TRUE(seen.finalCount.waitFor(1));
    EXPECT_EQ(seen.itemCount.count(), 0);
    EXPECT_EQ(seen.finals.front(), std::nullopt);
    EXPECT_EQ(
        capture.messages().filter(QStringLiteral("miniaturas")),
        QStringList{QStringLiteral("miniaturas: 0 pedida(s) a 64 px — 0 entregue(s), 0 sem miniatura, 0 com erro")});
    const std::lock_guard lock(agent->mutex);
    EXPECT_TRUE(agent->calls.empty());
}

TEST_F(ThumbnailBatchTest, ContainersAreAnsweredWithoutAnImageAndWithoutTheAgent)
{
    Answers seen;
    qv::test::LogCapture capture;
    extension->fetchThumbnails({Containers::root(), Containers::trash(), Containers::workingSet()}, 32, 32,
                               seen.perThumbnail(), seen.completion());
    ASSERT_TRUE(seen.finalCount.waitFor(1));
    {
        const std::lock_guard lock(seen.mutex);
        ASSERT_EQ(seen.items.size(), 3u);
        for (const auto& item : seen.items) {
            EXPECT_FALSE(item.data);
            EXPECT_FALSE(item.error);
        }
        EXPECT_EQ(seen.finals.front(), std::nullopt);
    }
    EXPECT_TRUE(capture.messages().contains(
        QStringLiteral("miniaturas: 3 pedida(s) a 32 px — 0 entregue(s), 3 sem miniatura, 0 com erro")));
    const std::lock_guard lock(agent->mutex);
    EXPECT_TRUE(agent->calls.empty());
}

TEST_F(ThumbnailBatchTest, ItemErrorsAreTranslatedChannelFailuresPassUnchangedAndTheFinalAnswerHasNoError)
{
    const qv::SuiteError missing{QString::fromLatin1(phonesxpc::kPhoneErrorCodeDomain.data()),
                                 qint64(phonesxpc::PhoneErrorCode::notFound), QStringLiteral("sumiu")};
    agent->answers[QStringLiteral("o2")] = {std::nullopt, missing};
    agent->answers[QStringLiteral("o3")] = {QByteArray("png"), std::nullopt};
    Answers seen;
    qv::test::LogCapture capture;
    extension->fetchThumbnails({QStringLiteral("o2"), QStringLiteral("o3"), QStringLiteral("o4")}, 10, 10,
                               seen.perThumbnail(), seen.completion());
    ASSERT_TRUE(seen.finalCount.waitFor(1));
    {
        const std::lock_guard lock(seen.mutex);
        EXPECT_EQ(seen.finals.front(), std::nullopt);
        for (const auto& item : seen.items) {
            if (item.identifier == u"o2") {
                ASSERT_TRUE(item.error);
                EXPECT_EQ(*item.error, FileProviderErrors::translate(missing, QStringLiteral("o2")));
                EXPECT_EQ(item.error->error.domain, FileProviderErrors::fileProviderDomain());
            } else if (item.identifier == u"o4") {
                EXPECT_FALSE(item.error);
                EXPECT_FALSE(item.data);
            }
        }
    }
    EXPECT_TRUE(capture.messages().contains(
        QStringLiteral("miniaturas: 3 pedida(s) a 10 px — 1 entregue(s), 1 sem miniatura, 1 com erro")));

    auto failing = std::make_shared<FailingClient>();
    const auto broken = makeExtension(failing);
    Answers lost;
    broken->fetchThumbnails({QStringLiteral("o5"), QStringLiteral("o6")}, 10, 10, lost.perThumbnail(),
                            lost.completion());
    ASSERT_TRUE(lost.finalCount.waitFor(1));
    const std::lock_guard lock(lost.mutex);
    EXPECT_EQ(lost.finals.front(), std::nullopt);
    ASSERT_EQ(lost.items.size(), 2u);
    for (const auto& item : lost.items)
        EXPECT_EQ(item.error, (ProviderError{failing->error, std::nullopt}));
}

TEST_F(ThumbnailBatchTest, ACancellationAfterTheEndChangesNothingAndTellsNoOne)
{
    agent->answers[QStringLiteral("o1")] = {QByteArray("x"), std::nullopt};
    Answers seen;
    qv::test::LogCapture capture;
    const auto progress =
        extension->fetchThumbnails({QStringLiteral("o1")}, 10, 10, seen.perThumbnail(), seen.completion());
    ASSERT_TRUE(seen.finalCount.waitFor(1));
    progress->cancel();
    // A second request afterwards shows the link still answers in order: no cancellation was sent before it.
    Answers later;
    extension->fetchThumbnails({QStringLiteral("o1")}, 10, 10, later.perThumbnail(), later.completion());
    ASSERT_TRUE(later.finalCount.waitFor(1));
    EXPECT_EQ(seen.finalCount.count(), 1);
    EXPECT_EQ(seen.finals.front(), std::nullopt);
    EXPECT_EQ(agent->cancelled.count(), 0);
    for (const QString& line : capture.messages())
        EXPECT_FALSE(line.contains(u"cancelado")) << line.toStdString();
}

TEST_F(ThumbnailBatchTest, ACancellationWithItemsOpenAnswersOnceTellsTheAgentOnceAndSilencesLateAnswers)
{
    agent->hold = true;
    agent->answers[QStringLiteral("o1")] = {QByteArray("x"), std::nullopt};
    agent->answers[QStringLiteral("o2")] = {QByteArray("y"), std::nullopt};
    agent->answers[QStringLiteral("o3")] = {QByteArray("z"), std::nullopt};
    Answers seen;
    qv::test::LogCapture capture;
    const auto progress = extension->fetchThumbnails({QStringLiteral("o1"), QStringLiteral("o2"), QStringLiteral("o3")},
                                                     10, 10, seen.perThumbnail(), seen.completion());
    ASSERT_TRUE(agent->called.waitFor(3));
    // One item answers before the cancellation.
    {
        std::function<void()> first;
        {
            const std::lock_guard lock(agent->mutex);
            first = std::move(agent->held.front());
            agent->held.erase(agent->held.begin());
        }
        first();
    }
    ASSERT_TRUE(seen.itemCount.waitFor(1));
    progress->cancel();
    progress->cancel();
    ASSERT_TRUE(seen.finalCount.waitFor(1));
    ASSERT_TRUE(agent->cancelled.waitFor(1));
    agent->release();
    // The late answers and any second cancellation would follow on the same link and queue; a fresh request that
    // finishes afterwards shows they have been handled.
    {
        const std::lock_guard lock(agent->mutex);
        agent->hold = false;
    }
    Answers later;
    extension->fetchThumbnails({QStringLiteral("o1")}, 10, 10, later.perThumbnail(), later.completion());
    ASSERT_TRUE(later.finalCount.waitFor(1));
    EXPECT_EQ(seen.itemCount.count(), 1);
    EXPECT_EQ(seen.finalCount.count(), 1);
    EXPECT_EQ(agent->cancelled.count(), 1);
    {
        const std::lock_guard lock(seen.mutex);
        ASSERT_TRUE(seen.finals.front());
        EXPECT_EQ(*seen.finals.front(), phonesxpc::userCancelledError());
    }
    {
        const std::lock_guard lock(agent->mutex);
        EXPECT_EQ(agent->cancels, QStringList{agent->calls.front().request});
    }
    EXPECT_TRUE(
        capture.messages().contains(QStringLiteral("miniaturas: cancelado pelo sistema com 2 de 3 pendente(s)")));
}

}  // namespace
}  // namespace qv::handsetprovider::test
