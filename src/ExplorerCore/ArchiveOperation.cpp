#include "ExplorerCore/ArchiveOperation.h"

#include <condition_variable>

#include "ExplorerCore/FakeFileSystem.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/FileSystemService.h"
#include "ExplorerCore/NameValidator.h"

namespace qv::explorer {

namespace {

const QString fallbackName = QStringLiteral("Arquivo");

QString lastComponent(const QString& normalized)
{
    if (normalized == QLatin1String("/"))
        return normalized;
    return normalized.section(u'/', -1);
}

}  // namespace

ArchiveOperation::ArchiveOperation(QStringList sources, QString destination,
                                   std::shared_ptr<const FileSystemService> fs, std::shared_ptr<Archiving> archiver)
    : m_sources(std::move(sources)), m_destination(std::move(destination)), m_fs(std::move(fs)),
      m_archiver(std::move(archiver))
{
}

QString ArchiveOperation::commonParent(const QStringList& sources)
{
    std::optional<QStringList> common;
    for (const QString& source : sources) {
        const QString parent = FilePath::parent(FilePath::normalize(source)).value_or(QStringLiteral("/"));
        const QStringList parts = parent.split(u'/', Qt::SkipEmptyParts);
        if (!common) {
            common = parts;
            continue;
        }
        qsizetype kept = 0;
        while (kept < common->size() && kept < parts.size() && (*common)[kept] == parts[kept])
            ++kept;
        common->resize(kept);
    }
    if (!common || common->isEmpty())
        return QStringLiteral("/");
    return u'/' + common->join(u'/');
}

QString ArchiveOperation::archiveName(const QStringList& sources, const QSet<QString>& existing)
{
    QString base = fallbackName;
    if (sources.size() == 1) {
        const QString stem = NameValidator::splitExtension(lastComponent(FilePath::normalize(sources.front()))).stem;
        if (!stem.isEmpty() && stem != QLatin1String("/"))
            base = stem;
    } else if (sources.size() > 1) {
        const QString last = lastComponent(commonParent(sources));
        if (last != QLatin1String("/"))
            base = last;
    }
    return NameValidator::uniqueName(base + QStringLiteral(".zip"), existing);
}

OperationReport ArchiveOperation::allFailed(OperationError error) const
{
    OperationReport report;
    for (const QString& source : m_sources)
        report.outcomes.append(ItemOutcome{source, std::nullopt, error});
    return report;
}

OperationReport ArchiveOperation::run(const ProgressCallback& progress, std::stop_token stop)
{
    if (m_sources.isEmpty())
        return {};
    const auto listing = m_fs->contents(m_destination, stop);
    if (!listing)
        return allFailed(mapped(listing.error()));
    QSet<QString> present;
    for (const FileEntry& entry : *listing)
        present.insert(entry.name);
    const QString name = archiveName(m_sources, present);
    const QString archive = FilePath::child(m_destination, name);
    if (m_fs->entry(archive, stop))
        return allFailed(OperationError::destinationExists);

    const auto step = [&](qsizetype done) {
        if (progress)
            progress(OperationProgress{done, done, 0, 0, name, false});
    };
    step(0);
    // The archiver writes under a name of its own and removes only that: nothing at `archive` is deleted here.
    if (const auto zipped = m_archiver->zip(m_sources, archive, stop); !zipped)
        return allFailed(mapped(zipped.error()));
    step(m_sources.size());
    OperationReport report;
    for (const QString& source : m_sources)
        report.outcomes.append(ItemOutcome{source, archive, std::nullopt});
    return report;
}

// ---- FakeArchiver

Expected<void, ChangeFailure> FakeArchiver::zip(const QStringList& sources, const QString& archive,
                                                std::stop_token stop)
{
    std::shared_ptr<FakeFileSystem> fs;
    std::chrono::nanoseconds delay{};
    std::optional<OperationError> failure;
    {
        std::lock_guard lock(m_mutex);
        m_calls.append(Call{sources, archive});
        fs = m_fs;
        delay = m_delay;
        failure = m_failure;
    }
    if (fs)
        fs->add(archive, false);
    if (delay > std::chrono::nanoseconds::zero()) {
        std::mutex waitMutex;
        std::condition_variable_any woken;
        std::unique_lock lock(waitMutex);
        if (woken.wait_for(lock, stop, delay, [] { return false; }) || stop.stop_requested())
            return Unexpected(ChangeFailure(Cancelled{}));
    }
    if (failure)
        return Unexpected(ChangeFailure(*failure));
    return {};
}

QList<FakeArchiver::Call> FakeArchiver::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

void FakeArchiver::setFileSystem(std::shared_ptr<FakeFileSystem> fs)
{
    std::lock_guard lock(m_mutex);
    m_fs = std::move(fs);
}

void FakeArchiver::setDelay(std::chrono::nanoseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_delay = delay;
}

void FakeArchiver::setFailure(std::optional<OperationError> failure)
{
    std::lock_guard lock(m_mutex);
    m_failure = failure;
}

}  // namespace qv::explorer
