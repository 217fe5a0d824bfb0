#include "ExplorerCore/DeleteOperation.h"

#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/FileSystemService.h"
#include "ExplorerCore/NestedItems.h"

namespace qv::explorer {

DeleteOperation::DeleteOperation(QStringList sources, bool permanent, std::shared_ptr<const FileSystemService> fs)
    : m_sources(std::move(sources)), m_permanent(permanent), m_fs(std::move(fs))
{
}

QString DeleteOperation::title() const
{
    return m_permanent ? QStringLiteral("explorer.operation.deletePermanently")
                       : QStringLiteral("explorer.operation.trash");
}

OperationReport DeleteOperation::run(const ProgressCallback& progress, std::stop_token stop)
{
    const QStringList items = withoutDescendants(m_sources);
    const qsizetype n = items.size();
    OperationReport report;
    for (qsizetype i = 0; i < n; ++i) {
        const QString& path = items[i];
        if (stop.stop_requested()) {
            report.outcomes.append(ItemOutcome{path, std::nullopt, OperationError::cancelled});
            continue;
        }
        const QString name = FilePath::normalize(path).section(u'/', -1);
        if (progress)
            progress(OperationProgress{i, n, 0, 0, name, false});
        report.outcomes.append(remove(path, stop));
        if (progress)
            progress(OperationProgress{i + 1, n, 0, 0, name, false});
    }
    return report;
}

ItemOutcome DeleteOperation::remove(const QString& path, std::stop_token stop) const
{
    if (const auto entry = m_fs->entry(path, stop); !entry)
        return ItemOutcome{path, std::nullopt, mapped(entry.error())};
    if (stop.stop_requested())
        return ItemOutcome{path, std::nullopt, OperationError::cancelled};
    if (m_permanent) {
        const auto removed = m_fs->removeItem(path, stop);
        if (!removed)
            return ItemOutcome{path, std::nullopt, mapped(removed.error())};
        return ItemOutcome{path, std::nullopt, std::nullopt};
    }
    const auto trashed = m_fs->trashItem(path, stop);
    if (!trashed)
        return ItemOutcome{path, std::nullopt, mapped(trashed.error())};
    return ItemOutcome{path, *trashed, std::nullopt};
}

}  // namespace qv::explorer
