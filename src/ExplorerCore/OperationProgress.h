#pragma once

#include <QString>

namespace qv::explorer {

/// How far an operation has come. Bytes decide the fraction whenever their total is known, else items.
struct OperationProgress {
    qsizetype completedItems = 0;
    qsizetype totalItems = 0;
    qint64 completedBytes = 0;
    qint64 totalBytes = 0;
    QString currentName;
    bool isSendingToDevice = false;

    /// Always within 0 ... 1.
    double fraction() const;

    bool operator==(const OperationProgress&) const = default;
};

}  // namespace qv::explorer
