#pragma once

#include <memory>

#include <QList>

#include "ExplorerCore/FileOperation.h"
#include "ExplorerCore/TrashedItem.h"

namespace qv::explorer {

class FileSystemService;

/// Put back: moves trashed items to the places they came from, one after another, each with its own outcome.
/// Nothing is replaced, renamed or created: a taken place fails with `destinationExists` and the item stays in
/// the trash; a missing folder of origin fails the move. A move that failed but still arrived counts as done.
class RestoreOperation final : public FileOperation {
public:
    RestoreOperation(QList<TrashedItem> items, std::shared_ptr<const FileSystemService> fs);

    /// "explorer.operation.restore".
    QString title() const override;
    OperationReport run(const ProgressCallback& progress, std::stop_token stop) override;

    const QList<TrashedItem>& items() const { return m_items; }

private:
    ItemOutcome restore(const QString& inTrash, const QString& original, std::stop_token stop) const;

    QList<TrashedItem> m_items;
    std::shared_ptr<const FileSystemService> m_fs;
};

}  // namespace qv::explorer
