#pragma once

#include <memory>

#include <QStringList>

#include "ExplorerCore/FileOperation.h"

namespace qv::explorer {

class FileSystemService;

/// Moves the selected items to the trash, or deletes them for good. Items below another selected item, and
/// repeats, are left out first (`withoutDescendants`); the rest are handled one after another, each checked for
/// existence first, so a vanished item fails as `sourceDisappeared` without reaching the trash or removal call.
/// A raised stop is seen before each item and once more between the check and the change; later items are
/// `cancelled` without progress. Nothing is rolled back.
class DeleteOperation final : public FileOperation {
public:
    DeleteOperation(QStringList sources, bool permanent, std::shared_ptr<const FileSystemService> fs);

    /// "explorer.operation.deletePermanently" or "explorer.operation.trash".
    QString title() const override;
    OperationReport run(const ProgressCallback& progress, std::stop_token stop) override;

private:
    ItemOutcome remove(const QString& path, std::stop_token stop) const;

    QStringList m_sources;
    bool m_permanent = false;
    std::shared_ptr<const FileSystemService> m_fs;
};

}  // namespace qv::explorer
