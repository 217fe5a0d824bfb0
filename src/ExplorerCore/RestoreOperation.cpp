#include "ExplorerCore/RestoreOperation.h"

#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/FileSystemService.h"

namespace qv::explorer {

namespace {

QString restoreOperationLastComponent(const QString& path)
{
    const QString normalized = FilePath::normalize(path);
    return normalized.mid(normalized.lastIndexOf(u'/') + 1);
}

}  // namespace

RestoreOperation::RestoreOperation(QList<TrashedItem> items, std::shared_ptr<const FileSystemService> fs)
    : m_items(std::move(items)), m_fs(std::move(fs))
{
}

QString RestoreOperation::title() const
{
    return QStringLiteral("explorer.operation.restore");
}

OperationReport RestoreOperation::run(const ProgressCallback& progress, std::stop_token stop)
{
    OperationReport report;
    const qsizetype total = m_items.size();
    for (qsizetype i = 0; i < total; ++i) {
        const TrashedItem& item = m_items[i];
        if (stop.stop_requested()) {
            report.outcomes.append(ItemOutcome{item.inTrash, std::nullopt, OperationError::cancelled});
            continue;
        }
        const QString name = restoreOperationLastComponent(item.original);
        if (progress)
            progress(OperationProgress{i, total, 0, 0, name, false});
        report.outcomes.append(restore(item.inTrash, item.original, stop));
        if (progress)
            progress(OperationProgress{i + 1, total, 0, 0, name, false});
    }
    return report;
}

ItemOutcome RestoreOperation::restore(const QString& inTrash, const QString& original, std::stop_token stop) const
{
    const auto failed = [&](OperationError error) { return ItemOutcome{inTrash, std::nullopt, error}; };
    if (const auto present = m_fs->entry(inTrash, stop); !present)
        return failed(mapped(present.error()));
    // Any failure to find the place of origin counts as free: the move decides.
    if (m_fs->entry(original, stop))
        return failed(OperationError::destinationExists);
    const auto moved = stop.stop_requested() ? Expected<void, ChangeFailure>(Unexpected(ChangeFailure(Cancelled{})))
                                             : m_fs->moveItem(inTrash, original, stop);
    if (moved || m_fs->moveLanded(inTrash, original))
        return ItemOutcome{inTrash, original, std::nullopt};
    return failed(mapped(moved.error()));
}

}  // namespace qv::explorer
