#pragma once

#include <QList>
#include <QWidget>

#include "ExplorerApp/OperationReportRow.h"

namespace qv::explorerapp {

/// The report alert's list: the skipped line when items were skipped, then one row per failed item (its name cut
/// in the middle, its reason below) in a scroll area sized by `scrollHeight`.
class OperationReportView final : public QWidget {
    Q_OBJECT

public:
    OperationReportView(QList<OperationReportRow> rows, qsizetype skippedCount, QWidget* parent = nullptr);

    /// 34 points a row plus 4 for one to six rows, 160 for seven or more; 0 without rows.
    static int scrollHeight(qsizetype rows);
};

}  // namespace qv::explorerapp
