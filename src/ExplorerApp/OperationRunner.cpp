#include "ExplorerApp/OperationRunner.h"

#include <atomic>
#include <mutex>

#include <QApplication>
#include <QCoro/QCoroFuture>
#include <QFileInfo>

#include "ExplorerApp/ConflictPrompter.h"
#include "ExplorerApp/ExplorerDialogs.h"
#include "ExplorerApp/OperationProgressModel.h"
#include "ExplorerApp/OperationReportRow.h"
#include "ExplorerCore/FileOperation.h"
#include "ExplorerCore/FileSystemService.h"
#include "ExplorerCore/UndoStack.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/MainThread.h"

namespace qv::explorerapp {

using explorer::OperationReport;

PendingOperations& PendingOperations::instance()
{
    static PendingOperations pending;
    return pending;
}

qint64 PendingOperations::count()
{
    return instance().m_count;
}

void PendingOperations::add(qint64 delta)
{
    if (delta == 0)
        return;
    PendingOperations& pending = instance();
    pending.m_count += delta;
    // A quit that did not end the process (a test's) leaves nothing stopped once nothing is pending.
    if (pending.m_count == 0)
        pending.m_stopping = false;
    Q_EMIT pending.changed(pending.m_count);
}

void PendingOperations::addRunning(std::function<void()> stop, QFuture<void> done)
{
    PendingOperations& pending = instance();
    pending.m_running.removeIf([](const Running& running) { return running.done.isFinished(); });
    pending.m_running.append({std::move(stop), std::move(done)});
    if (pending.m_stopping)
        pending.m_running.last().stop();
}

QFuture<void> PendingOperations::stopRunning()
{
    PendingOperations& pending = instance();
    pending.m_stopping = pending.m_count > 0;
    QList<QFuture<void>> ends;
    for (const Running& running : std::as_const(pending.m_running)) {
        if (running.done.isFinished())
            continue;
        running.stop();
        ends.append(running.done);
    }
    pending.m_running.clear();
    if (ends.isEmpty())
        return QtFuture::makeReadyFuture();
    return QtFuture::whenAll(ends.begin(), ends.end()).then([](const QList<QFuture<void>>&) {});
}

bool PendingOperations::isStopping()
{
    return instance().m_stopping;
}

/// Carries an operation's progress from its worker to the model: only the newest value waits, and one delivery
/// per turn of the event loop takes it, so a copy of many small files cannot flood the loop. Each value keeps the
/// sequence number it got when reported, which the model compares.
class RunnerProgressRelay final : public std::enable_shared_from_this<RunnerProgressRelay> {
public:
    explicit RunnerProgressRelay(OperationProgressModel* model) : m_model(model) {}

    void report(const explorer::OperationProgress& progress)
    {
        std::lock_guard lock(m_mutex);
        m_latest = progress;
        m_sequence = ++m_counter;
        if (m_posted)
            return;
        m_posted = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self = shared_from_this()] { self->deliver(); }, Qt::QueuedConnection);
    }

private:
    void deliver()
    {
        explorer::OperationProgress progress;
        qint64 sequence = 0;
        {
            std::lock_guard lock(m_mutex);
            m_posted = false;
            progress = std::move(m_latest);
            sequence = m_sequence;
        }
        if (m_model)
            m_model->apply(progress, sequence);
    }

    QPointer<OperationProgressModel> m_model;  // read on the main thread only
    std::mutex m_mutex;
    explorer::OperationProgress m_latest;
    qint64 m_counter = 0;
    qint64 m_sequence = 0;
    bool m_posted = false;
};

OperationRunner::OperationRunner(Services services, QObject* parent) : QObject(parent), m_services(std::move(services))
{
}

OperationRunner::~OperationRunner()
{
    // Steps not started yet are dropped with the queue; the running one counts itself down when it ends.
    PendingOperations::add(-qint64(m_steps.size()));
}

void OperationRunner::setHost(QWidget* host)
{
    m_host = host;
}

void OperationRunner::setPhoneFreeSpace(PhoneFreeSpace phoneFreeSpace)
{
    m_phoneFreeSpace = std::move(phoneFreeSpace);
}

void OperationRunner::chain(Step step)
{
    QV_ASSERT_MAIN_THREAD();
    PendingOperations::add(1);
    m_steps.push_back(std::move(step));
    if (m_draining)
        return;
    m_draining = true;
    // The caller returns before the step runs, as every public operation promises.
    QMetaObject::invokeMethod(
        this, [this] { (void)drain(QPointer(this)); }, Qt::QueuedConnection);
}

QCoro::Task<> OperationRunner::drain(QPointer<OperationRunner> self)
{
    while (self && !self->m_steps.empty() && !PendingOperations::isStopping()) {
        // The step lives here while it runs: a coroutine's captures stay in the function object.
        Step step = std::move(self->m_steps.front());
        self->m_steps.pop_front();
        co_await step();
        PendingOperations::add(-1);
    }
    if (self)
        self->m_draining = false;
}

std::unique_ptr<OperationProgressSheet> OperationRunner::makeSheet() const
{
    return std::make_unique<OperationProgressSheet>(m_host, m_services.now, m_services.schedule);
}

void OperationRunner::execute(std::shared_ptr<explorer::FileOperation> operation, UndoFunction undo,
                              std::shared_ptr<ConflictPrompter> prompter, Completion completion)
{
    chain([self = QPointer(this), operation = std::move(operation), undo = std::move(undo),
           prompter = std::move(prompter),
           completion = std::move(completion)]() { return executeStep(self, operation, undo, prompter, completion); });
}

QCoro::Task<> OperationRunner::executeStep(QPointer<OperationRunner> self,
                                           std::shared_ptr<explorer::FileOperation> operation, UndoFunction undo,
                                           std::shared_ptr<ConflictPrompter> prompter, Completion completion)
{
    if (!self)
        co_return;
    const QString title = L::string(operation->title());
    Q_EMIT self->operationStarted(title);
    OperationProgressModel model(title);
    std::unique_ptr<OperationProgressSheet> sheet = self->makeSheet();
    if (prompter)
        prompter->setSheet(sheet.get());
    auto relay = std::make_shared<RunnerProgressRelay>(&model);
    auto job = std::make_shared<IoJob<OperationReport>>(runIo([operation, relay](std::stop_token stop) {
        return operation->run([relay](const explorer::OperationProgress& p) { relay->report(p); }, stop);
    }));
    std::weak_ptr<IoJob<OperationReport>> weakJob = job;
    QPointer<OperationProgressModel> watchedModel = &model;
    // The sheet's Cancel, and a quit's stop, which the sheet then shows as cancelling.
    const auto cancel = [watchedModel, weakJob] {
        if (watchedModel)
            watchedModel->setCancelling(true);
        if (auto running = weakJob.lock())
            running->requestStop();
    };
    PendingOperations::addRunning(cancel, QFuture<void>(job->future()));
    sheet->schedule(&model, cancel);
    QFuture<OperationReport> future = job->future();
    OperationReport report = co_await future;
    sheet->dismiss();
    if (!self)
        co_return;
    if (undo && explorer::UndoStack::isUndoable(report) && self->m_services.undoStack) {
        if (std::optional<explorer::UndoEntry> entry = undo(report))
            self->m_services.undoStack->push(std::move(*entry));
    }
    if (completion)
        completion(report);
    if (!self)
        co_return;
    Q_EMIT self->finished(report);
    if (!self)
        co_return;
    co_await self->presentReport(std::move(report), title);
}

QCoro::Task<> OperationRunner::presentReport(OperationReport report, QString title)
{
    const QList<explorer::ItemOutcome> failures = report.failures();
    if (failures.isEmpty() || !m_services.dialogs)
        co_return;
    ReportAlert alert;
    alert.title = title;
    alert.skippedCount = report.skipped().size();
    for (const explorer::ItemOutcome& outcome : failures) {
        const explorer::OperationError error = outcome.error.value_or(explorer::OperationError::unknown);
        alert.rows.append({outcome.source, QFileInfo(outcome.source).fileName(), L::string(messageKey(error))});
    }
    // The dialogs are held here: the runner may go while the alert is up.
    std::shared_ptr<ExplorerDialogs> dialogs = m_services.dialogs;
    co_await dialogs->showReport(m_host, std::move(alert));
}

void OperationRunner::undoLast()
{
    chain([self = QPointer(this)]() { return reverseStep(self, true); });
}

void OperationRunner::redoLast()
{
    chain([self = QPointer(this)]() { return reverseStep(self, false); });
}

QCoro::Task<> OperationRunner::reverseStep(QPointer<OperationRunner> self, bool undo)
{
    if (!self || !self->m_services.undoStack)
        co_return;
    QPointer<explorer::UndoStack> stack = self->m_services.undoStack;
    if (undo ? !stack->canUndo() : !stack->canRedo())
        co_return;
    const QString title =
        L::string(undo ? QStringLiteral("explorer.operation.undo") : QStringLiteral("explorer.operation.redo"));
    Q_EMIT self->operationStarted(title);
    OperationProgressModel model(title);
    model.setFraction(std::nullopt);
    std::unique_ptr<OperationProgressSheet> sheet = self->makeSheet();
    QFuture<std::optional<OperationReport>> future = undo ? stack->undo() : stack->redo();
    QPointer<OperationProgressModel> watchedModel = &model;
    sheet->schedule(&model, [watchedModel, stack] {
        if (watchedModel)
            watchedModel->setCancelling(true);
        if (stack)
            stack->cancel();
    });
    const std::optional<OperationReport> report = co_await future;
    sheet->dismiss();
    if (!self || !report)
        co_return;
    Q_EMIT self->finished(*report);
    if (!self)
        co_return;
    co_await self->presentReport(*report, title);
}

std::optional<explorer::UndoEntry> OperationRunner::undoEntry(const OperationReport& report,
                                                              explorer::ClipboardMode mode, bool crossedVolumes)
{
    QStringList destinations;
    QList<explorer::undo::MovedPair> pairs;
    for (const explorer::ItemOutcome& outcome : report.succeeded()) {
        if (!outcome.destination)
            continue;
        destinations.append(*outcome.destination);
        pairs.append({outcome.source, *outcome.destination});
    }
    if (destinations.isEmpty())
        return std::nullopt;
    if (mode == explorer::ClipboardMode::copy)
        return explorer::UndoEntry{explorer::undo::Copied{destinations}, false, QStringLiteral("explorer.undo.copy")};
    return explorer::UndoEntry{explorer::undo::Moved{pairs}, crossedVolumes, QStringLiteral("explorer.undo.move")};
}

QCoro::Task<std::optional<QString>> OperationRunner::volumeOf(QString path,
                                                              std::shared_ptr<const explorer::FileSystemService> fs)
{
    auto job = runIo([fs, path](std::stop_token stop) { return fs->volumeIdentifier(path, stop); });
    QFuture<std::optional<QString>> future = job.future();
    co_return co_await future;
}

QCoro::Task<std::optional<QString>> OperationRunner::sharedVolume(QStringList paths,
                                                                  std::shared_ptr<const explorer::FileSystemService> fs)
{
    if (paths.isEmpty() || !fs)
        co_return std::nullopt;
    std::optional<QString> first;
    for (const QString& path : paths) {
        std::optional<QString> volume = co_await volumeOf(path, fs);
        if (!volume)
            co_return std::nullopt;
        if (!first)
            first = volume;
        else if (*volume != *first)
            co_return std::nullopt;
    }
    co_return first;
}

}  // namespace qv::explorerapp

#include "moc_OperationRunner.cpp"
