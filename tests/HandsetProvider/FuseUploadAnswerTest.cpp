// The close of a file written into a phone is answered by the phone: it succeeds once the phone has every byte, and
// an upload that fails, however late, is the close's error, so a copy never says "done" for a file that never came.
#include <cstring>
#include <future>

#include <QScopeGuard>

#include "Common/LogCapture.h"
#include "HandsetProvider/FuseDomain.h"
#include "MountFixture.h"

namespace qv::handsetprovider::test {
namespace {

using FuseUploadAnswerTest = MountFixture;
using namespace std::chrono_literals;

// The upload waits at the agent (a slow phone) until the test ends it one way or another; the writer's close waits
// with it and then tells what became of the file.
TEST_F(FuseUploadAnswerTest, ACloseWaitsForThePhoneAndTellsHowTheUploadEnded)
{
    struct Case {
        const char* name;
        QString file;
        /// Ends the wait after the upload reached the agent; the held upload is let go after it.
        std::function<void()> end;
        int closeError;
        /// None where the phone is gone: the mount may still answer from what it holds, or say the host is down.
        std::optional<QByteArray> state;
    };
    qv::test::LogCapture capture;
    const Case cases[] = {
        {"the phone takes it", QStringLiteral("Interno/lenta ção.txt"), [] {}, 0, "done"},
        {"the phone fails it",
         QStringLiteral("Interno/falha.txt"),
         [this] { backend->failNext(phonescore::PhoneOperation::upload, phonescore::PhoneError::unknown); },
         EIO,
         "failed"},
        {"the phone fills up",
         QStringLiteral("Cartão/cheio.txt"),
         [this] { backend->failNext(phonescore::PhoneOperation::upload, phonescore::PhoneError::noSpace); },
         ENOSPC,
         "failed"},
        // Last: the phone is gone from then on.
        {"the phone leaves",
         QStringLiteral("Interno/DCIM/saiu.jpg"),
         [this] { service->detach(kMountSerial); },
         EHOSTDOWN,
         std::nullopt},
    };
    makeStandardPhone();
    ASSERT_NO_FATAL_FAILURE(start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = QByteArray(300000, 'p') + c.file.toUtf8();
        agent->hold();
        std::future<int> answer = std::async(std::launch::async, [&] { return write(c.file, bytes); });
        const auto letGo = qScopeGuard([&] { agent->release(); });
        ASSERT_TRUE(eventually([&] { return agent->held() == 1; }));
        EXPECT_EQ(upload(c.file), "pending");
        // Checked at once, not waited for: the close has no answer while the phone has not confirmed.
        EXPECT_EQ(answer.wait_for(0s), std::future_status::timeout);
        c.end();
        agent->release();
        EXPECT_EQ(answer.get(), c.closeError);
        if (c.state)
            EXPECT_EQ(upload(c.file), *c.state);
        if (c.closeError == 0) {
            EXPECT_EQ(backend->contents(phonePath(c.file)), bytes);
        } else {
            // Kept whole where it was written, for the user to send again.
            EXPECT_FALSE(backend->contents(phonePath(c.file)));
            QFile staged(dir.filePath(QStringLiteral("state/pending/")) + c.file);
            ASSERT_TRUE(staged.open(QIODevice::ReadOnly));
            EXPECT_EQ(staged.readAll(), bytes);
        }
    }
}

// The agent's link breaks while the phone still takes the file: the close says so instead of success.
TEST_F(FuseUploadAnswerTest, ACloseWaitingWhenTheAgentGoesFailsAndKeepsTheFile)
{
    makeStandardPhone();
    ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("--agent-wait"), QStringLiteral("1")}));
    qv::test::LogCapture capture;
    const QString file = QStringLiteral("Interno/sem agente.txt");
    agent->hold();
    std::future<int> answer = std::async(std::launch::async, [&] { return write(file, "sem agente"); });
    const auto letGo = qScopeGuard([&] { agent->release(); });
    ASSERT_TRUE(eventually([&] { return agent->held() == 1; }));
    link.reset();
    EXPECT_EQ(answer.get(), EHOSTDOWN);
    QFile staged(dir.filePath(QStringLiteral("state/pending/")) + file);
    ASSERT_TRUE(staged.open(QIODevice::ReadOnly));
    EXPECT_EQ(staged.readAll(), QByteArray("sem agente"));
}

// `cp` into the phone: exit 0 only with the whole file on the phone, else the close's error on its standard error.
TEST_F(FuseUploadAnswerTest, CpExitsWithTheUploadsOutcome)
{
    makeStandardPhone();
    ASSERT_NO_FATAL_FAILURE(start());
    qv::test::LogCapture capture;
    const QString source = dir.filePath(QStringLiteral("grande é.bin"));
    QByteArray bytes;
    bytes.reserve(3 << 20);
    for (int i = 0; bytes.size() < (3 << 20); ++i)
        bytes += QByteArray::number(i) + '\n';
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    struct Case {
        const char* name;
        QString target;
        bool fails;
    };
    const Case cases[] = {
        {"taken whole", QStringLiteral("Interno/grande.bin"), false},
        {"refused late", QStringLiteral("Cartão/grande.bin"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        agent->hold();
        QProcess cp;
        platform::ChildProcess::prepareAttached(cp);
        cp.start(QStringLiteral("cp"), {source, at(c.target)});
        ASSERT_TRUE(cp.waitForStarted(20000));
        ASSERT_TRUE(eventually([&] { return agent->held() == 1; }));
        EXPECT_EQ(cp.state(), QProcess::Running) << "cp ended before the phone answered";
        if (c.fails)
            backend->failNext(phonescore::PhoneOperation::upload, phonescore::PhoneError::unknown);
        agent->release();
        ASSERT_TRUE(cp.waitForFinished(60000));
        EXPECT_EQ(cp.exitStatus(), QProcess::NormalExit);
        if (c.fails) {
            EXPECT_NE(cp.exitCode(), 0);
            EXPECT_TRUE(cp.readAllStandardError().contains(::strerror(EIO)));
            EXPECT_FALSE(backend->contents(phonePath(c.target)));
        } else {
            EXPECT_EQ(cp.exitCode(), 0) << cp.readAllStandardError().toStdString();
            EXPECT_EQ(backend->contents(phonePath(c.target)), bytes);
        }
    }
}

}  // namespace
}  // namespace qv::handsetprovider::test
