#include "ExplorerCore/FakeFileOperation.h"

#include <condition_variable>

namespace qv::explorer {

FakeFileOperation::FakeFileOperation(QString title, OperationReport report, QList<OperationProgress> progressSteps,
                                     std::chrono::nanoseconds delay)
    : m_title(std::move(title)), m_report(std::move(report)), m_steps(std::move(progressSteps)), m_delay(delay)
{
}

FakeFileOperation::FakeFileOperation(QString title, OperationReport report, int progressCount,
                                     const QString& currentName, std::chrono::nanoseconds delay)
    : m_title(std::move(title)), m_report(std::move(report)), m_delay(delay)
{
    for (int i = 1; i <= progressCount; ++i)
        m_steps.append(OperationProgress{i, progressCount, 0, 0, currentName, false});
}

QString FakeFileOperation::title() const
{
    std::lock_guard lock(m_mutex);
    return m_title;
}

OperationReport FakeFileOperation::run(const ProgressCallback& progress, std::stop_token stop)
{
    QList<OperationProgress> steps;
    std::chrono::nanoseconds delay{};
    OperationReport report;
    {
        std::lock_guard lock(m_mutex);
        ++m_runCount;
        steps = m_steps;
        delay = m_delay;
        report = m_report;
    }
    std::mutex waitMutex;
    std::condition_variable_any wake;
    for (const auto& step : steps) {
        if (delay > std::chrono::nanoseconds::zero()) {
            std::unique_lock lock(waitMutex);
            (void)wake.wait_for(lock, stop, delay, [] { return false; });
        }
        if (progress)
            progress(step);
    }
    return report;
}

void FakeFileOperation::setTitle(QString title)
{
    std::lock_guard lock(m_mutex);
    m_title = std::move(title);
}

void FakeFileOperation::setReport(OperationReport report)
{
    std::lock_guard lock(m_mutex);
    m_report = std::move(report);
}

void FakeFileOperation::setProgressSteps(QList<OperationProgress> steps)
{
    std::lock_guard lock(m_mutex);
    m_steps = std::move(steps);
}

void FakeFileOperation::setDelay(std::chrono::nanoseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_delay = delay;
}

int FakeFileOperation::runCount() const
{
    std::lock_guard lock(m_mutex);
    return m_runCount;
}

}  // namespace qv::explorer
