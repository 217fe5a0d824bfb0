#pragma once

#include <chrono>
#include <mutex>

#include <QList>

#include "ExplorerCore/FileOperation.h"

namespace qv::explorer {

/// An operation of tests: reports its steps and returns its report. Its state is guarded by one lock, so a
/// test may read and change it while a run is in progress. Production code never makes one.
class FakeFileOperation final : public FileOperation {
public:
    FakeFileOperation(QString title, OperationReport report, QList<OperationProgress> progressSteps,
                      std::chrono::nanoseconds delay = {});
    /// Steps numbered 1 ... count, each with that many items done of `count`, no bytes, the given name.
    FakeFileOperation(QString title, OperationReport report, int progressCount, const QString& currentName,
                      std::chrono::nanoseconds delay = {});

    QString title() const override;
    /// Counts the run, then reports each step after the delay (a raised token cuts a wait short, as an
    /// interrupted sleep would) and returns the report read at the start.
    OperationReport run(const ProgressCallback& progress, std::stop_token stop) override;

    void setTitle(QString title);
    void setReport(OperationReport report);
    void setProgressSteps(QList<OperationProgress> steps);
    void setDelay(std::chrono::nanoseconds delay);
    int runCount() const;

private:
    mutable std::mutex m_mutex;
    QString m_title;
    OperationReport m_report;
    QList<OperationProgress> m_steps;
    std::chrono::nanoseconds m_delay{};
    int m_runCount = 0;
};

}  // namespace qv::explorer
