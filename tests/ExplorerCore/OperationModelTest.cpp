#include <cerrno>

#include <QMutex>

#include <gtest/gtest.h>

#include "ExplorerCore/FakeFileOperation.h"
#include "ExplorerCore/OperationError.h"
#include "ExplorerCore/OperationReport.h"

using namespace qv::explorer;
using qv::SuiteError;

namespace {

TEST(OperationProgressTest, FractionPrefersBytesAndStaysWithinZeroAndOne)
{
    struct Case {
        OperationProgress progress;
        double fraction;
    };
    const std::vector<Case> cases{
        {{0, 0, 0, 0, {}, false}, 0},    {{1, 2, 150, 100, {}, false}, 1},   {{-1, 4, 0, 0, {}, false}, 0},
        {{3, 4, 0, 0, {}, false}, 0.75}, {{3, 4, 25, 100, {}, false}, 0.25}, {{0, 0, -5, 100, {}, false}, 0},
        {{5, 4, 0, 0, {}, false}, 1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.progress.fraction(), c.fraction)
            << c.progress.completedItems << "/" << c.progress.totalItems << " " << c.progress.completedBytes << "/"
            << c.progress.totalBytes;
}

ItemOutcome outcome(const char* source, std::optional<OperationError> error, bool skipped = false)
{
    return ItemOutcome{QString::fromUtf8(source), std::nullopt, error, false, skipped};
}

TEST(OperationReportTest, ViewsKeepOrderAndLeaveSkippedAndCancelledOutOfFailures)
{
    const OperationReport empty;
    EXPECT_TRUE(empty.succeeded().isEmpty());
    EXPECT_TRUE(empty.failed().isEmpty());
    EXPECT_TRUE(empty.skipped().isEmpty());
    EXPECT_TRUE(empty.failures().isEmpty());
    EXPECT_TRUE(empty.isCompleteSuccess());
    EXPECT_FALSE(empty.cancelled());

    const OperationReport skippedOnly{{outcome("/a", OperationError::destinationExists, true)}};
    EXPECT_EQ(skippedOnly.failed().size(), 1);
    EXPECT_EQ(skippedOnly.skipped().size(), 1);
    EXPECT_TRUE(skippedOnly.failures().isEmpty());
    EXPECT_FALSE(skippedOnly.isCompleteSuccess());
    EXPECT_FALSE(skippedOnly.cancelled());

    const OperationReport cancelledOnly{{outcome("/a", OperationError::cancelled)}};
    EXPECT_TRUE(cancelledOnly.cancelled());
    EXPECT_TRUE(cancelledOnly.failures().isEmpty());
    EXPECT_FALSE(cancelledOnly.isCompleteSuccess());

    const OperationReport mixed{{outcome("/1", std::nullopt), outcome("/2", OperationError::outOfSpace),
                                 outcome("/3", std::nullopt), outcome("/4", OperationError::destinationExists, true),
                                 outcome("/5", OperationError::permissionDenied)}};
    const auto sources = [](const QList<ItemOutcome>& list) {
        QStringList s;
        for (const auto& o : list)
            s << o.source;
        return s.join(u',');
    };
    EXPECT_EQ(sources(mixed.succeeded()), u"/1,/3");
    EXPECT_EQ(sources(mixed.failed()), u"/2,/4,/5");
    EXPECT_EQ(sources(mixed.failures()), u"/2,/5");
    EXPECT_EQ(sources(mixed.skipped()), u"/4");
}

std::shared_ptr<const SuiteError> shared(SuiteError e)
{
    return std::make_shared<const SuiteError>(std::move(e));
}

TEST(OperationErrorTest, ClassifierFirstMatchWins)
{
    const qint64 beyond32 = (qint64(1) << 32) + EACCES;
    struct Case {
        const char* what;
        SuiteError error;
        OperationError expected;
    };
    const std::vector<Case> cases{
        // Linux errno values, by name
        {"EPERM", posixError(EPERM), OperationError::permissionDenied},
        {"EACCES", posixError(EACCES), OperationError::permissionDenied},
        {"EROFS", posixError(EROFS), OperationError::permissionDenied},
        {"ENOENT", posixError(ENOENT), OperationError::sourceDisappeared},
        {"EEXIST", posixError(EEXIST), OperationError::destinationExists},
        {"EFBIG", posixError(EFBIG), OperationError::outOfSpace},
        {"ENOSPC", posixError(ENOSPC), OperationError::outOfSpace},
        {"EDQUOT", posixError(EDQUOT), OperationError::outOfSpace},
        {"ECANCELED", posixError(ECANCELED), OperationError::cancelled},
        {"ENAMETOOLONG", posixError(ENAMETOOLONG), OperationError::nameTooLong},
        // A phone's mount that stopped answering, and one whose process is gone.
        {"EHOSTDOWN", posixError(EHOSTDOWN), OperationError::deviceDisconnected},
        {"ENOTCONN", posixError(ENOTCONN), OperationError::deviceDisconnected},
        {"EIO", posixError(EIO), OperationError::unknown},
        // The numbers another system gives EDQUOT and ECANCELED mean other errors here.
        {"69 on Linux", posixError(69), OperationError::unknown},
        {"89 on Linux", posixError(89), OperationError::unknown},
        {"cocoa 4", cocoaError(4), OperationError::sourceDisappeared},
        {"cocoa 260", cocoaError(260), OperationError::sourceDisappeared},
        {"cocoa 257", cocoaError(257), OperationError::permissionDenied},
        {"cocoa 513", cocoaError(513), OperationError::permissionDenied},
        {"cocoa 642", cocoaError(642), OperationError::permissionDenied},
        {"cocoa 516", cocoaError(516), OperationError::destinationExists},
        {"cocoa 640", cocoaError(640), OperationError::outOfSpace},
        {"cocoa 3072", cocoaError(3072), OperationError::cancelled},
        {"cocoa 3328", cocoaError(3328), OperationError::trashUnavailable},
        {"the table wins before the underlying error", cocoaError(4, shared(posixError(EACCES))),
         OperationError::sourceDisappeared},
        {"a code outside the table asks the underlying error", cocoaError(512, shared(posixError(EACCES))),
         OperationError::permissionDenied},
        {"a POSIX code beyond 32 bits skips the table", posixError(beyond32, shared(posixError(ENOSPC))),
         OperationError::outOfSpace},
        {"a POSIX code beyond 32 bits alone", posixError(beyond32), OperationError::unknown},
        {"another domain without an underlying error", SuiteError{QStringLiteral("documents"), EACCES, {}},
         OperationError::unknown},
        {"a writer's errno under a POSIX error of the same errno",
         posixError(ENOSPC, shared(SuiteError{QStringLiteral("documents"), ENOSPC, {}})), OperationError::outOfSpace},
        {"a deep chain", cocoaError(1, shared(cocoaError(2, shared(cocoaError(3, shared(posixError(EEXIST))))))),
         OperationError::destinationExists},
        {"an operation error in a chain", posixError(EIO, shared(asSuiteError(OperationError::toolUnavailable))),
         OperationError::toolUnavailable},
        {"a file-system error in a chain", posixError(EIO, shared(asSuiteError(FileSystemError::notADirectory))),
         OperationError::sourceDisappeared},
        {"a cancellation in a chain", cocoaError(1, shared(asSuiteError(Cancelled{}))), OperationError::cancelled},
        {"an operation error number out of range",
         SuiteError{QString::fromLatin1(kOperationErrorDomain),
                    qint64(qv::EnumTraits<OperationError>::entries.size()), {}},
         OperationError::unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mapped(c.error), c.expected) << c.what;
}

TEST(OperationErrorTest, ValuesOfTheExplorerAndSelfNamingErrors)
{
    for (const auto e : qv::allCases<OperationError>()) {
        EXPECT_EQ(mapped(e), e);
        EXPECT_EQ(mapped(asSuiteError(e)), e);
    }
    const std::vector<std::pair<FileSystemError, OperationError>> fs{
        {FileSystemError::permissionDenied, OperationError::permissionDenied},
        {FileSystemError::notFound, OperationError::sourceDisappeared},
        {FileSystemError::notADirectory, OperationError::sourceDisappeared},
        {FileSystemError::nameTooLong, OperationError::nameTooLong},
    };
    for (const auto& [from, to] : fs) {
        EXPECT_EQ(mapped(from), to);
        EXPECT_EQ(mapped(ReadFailure(from)), to);
    }
    EXPECT_EQ(mapped(Cancelled{}), OperationError::cancelled);
    EXPECT_EQ(mapped(ChangeFailure(Cancelled{})), OperationError::cancelled);
    // Cancellation stays its own value until classified.
    EXPECT_NE(ChangeFailure(Cancelled{}), ChangeFailure(OperationError::cancelled));

    // An error that names itself ends the walk; even deep in a chain it does not loop.
    auto self = std::make_shared<SuiteError>(cocoaError(512));
    self->underlying = self;
    EXPECT_EQ(mapped(*self), OperationError::unknown);
    // A chain that comes back to an earlier link, not itself, ends too.
    auto first = std::make_shared<SuiteError>(cocoaError(512));
    auto second = std::make_shared<SuiteError>(posixError(EIO));
    first->underlying = second;
    second->underlying = first;
    EXPECT_EQ(mapped(*first), OperationError::unknown);
    second->underlying.reset();
    EXPECT_EQ(mapped(posixError(EIO, self)), OperationError::unknown);
    self->underlying.reset();
}

TEST(FakeFileOperationTest, ReportsNumberedStepsAndCountsRuns)
{
    const OperationReport report{{ItemOutcome{QStringLiteral("/a"), QStringLiteral("/b"), std::nullopt, false, false}}};
    FakeFileOperation op(QStringLiteral("explorer.operation.copy"), report, 3, QStringLiteral("a"));
    QList<OperationProgress> seen;
    QMutex mutex;
    const auto result = op.run(
        [&](const OperationProgress& p) {
            QMutexLocker lock(&mutex);
            seen.append(p);
        },
        std::stop_token{});
    EXPECT_EQ(result, report);
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[2], (OperationProgress{3, 3, 0, 0, QStringLiteral("a"), false}));
    EXPECT_EQ(op.runCount(), 1);

    // A raised token cuts a long delay short instead of hanging the run.
    std::stop_source stop;
    stop.request_stop();
    op.setDelay(std::chrono::hours(1));
    op.setReport(OperationReport{});
    EXPECT_EQ(op.run({}, stop.get_token()), OperationReport{});
    EXPECT_EQ(op.runCount(), 2);
}

}  // namespace
