#include "ExplorerApp/QuickActionRunner.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include "ExplorerApp/ExplorerDialogs.h"
#include "ExplorerApp/ExternalApps.h"
#include "ExplorerCore/DisplayName.h"
#include "ExplorerCore/QuickActions.h"
#include "Platform/ChildProcess.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp::QuickActionRunner {

namespace {

// What the user reads of an action's error output.
constexpr int kQuickActionOutputLimit = 400;

QCoro::Task<> quickActionReport(explorer::QuickAction action, QStringList paths, QPointer<QWidget> host,
                                std::shared_ptr<ExplorerDialogs> dialogs,
                                std::function<void(std::optional<std::pair<QString, QString>>)> done)
{
    auto job = runIo([action, paths](std::stop_token) { return execute(action, paths); });
    QFuture<Failure> future = job.future();
    const Failure failure = co_await future;
    if (!failure) {
        if (done)
            done(std::nullopt);
        co_return;
    }
    auto shown = alert(action, *failure);
    if (dialogs)
        co_await dialogs->showError(host, shown.second);
    if (done)
        done(std::move(shown));
}

}  // namespace

Failure execute(const explorer::QuickAction& action, const QStringList& paths)
{
    QList<QByteArray> inputs;
    inputs.reserve(paths.size());
    for (const QString& path : paths)
        inputs.append(FileNameCodec::encode(ExternalApps::absolutePath(path)));
    const auto runs = explorer::QuickActions::commandBytes(action, inputs);
    if (!runs)
        return QString();
    for (const explorer::QuickActions::ByteRun& run : *runs) {
        const auto finished =
            platform::ChildProcess::runAttachedBytes(run.program, platform::ChildProcess::ByteOptions{run.arguments});
        if (!finished)
            return qt_error_string(finished.error().code);
        if (finished->exitCode != 0)
            return QString::fromUtf8(finished->errorOutput).trimmed();
    }
    return std::nullopt;
}

std::pair<QString, QString> alert(const explorer::QuickAction& action, const QString& failure)
{
    if (failure.trimmed().isEmpty())
        return {QStringLiteral("explorer.quickAction.failed"),
                L::string(QStringLiteral("explorer.quickAction.failed")).arg(action.title)};
    return {QStringLiteral("explorer.quickAction.failedWithOutput"),
            L::string(QStringLiteral("explorer.quickAction.failedWithOutput"))
                .arg(action.title, explorer::DisplayName::sanitized(failure, kQuickActionOutputLimit))};
}

void run(const explorer::QuickAction& action, const QStringList& paths, QPointer<QWidget> host,
         std::shared_ptr<ExplorerDialogs> dialogs, std::function<void(std::optional<std::pair<QString, QString>>)> done)
{
    (void)quickActionReport(action, paths, std::move(host), std::move(dialogs), std::move(done));
}

}  // namespace qv::explorerapp::QuickActionRunner
