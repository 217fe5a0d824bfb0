#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include <QSet>
#include <QStringList>

#include "ExplorerCore/FileOperation.h"
#include "ExplorerCore/OperationError.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::explorer {

class FakeFileSystem;
class FileSystemService;

/// A maker of ZIP archives. Nothing stands at the archive's path unless `zip` succeeded.
class Archiving {
public:
    virtual ~Archiving() = default;
    [[nodiscard]] virtual Expected<void, ChangeFailure> zip(const QStringList& sources, const QString& archive,
                                                            std::stop_token stop) = 0;
};

/// Compress: the selected items into one ZIP archive under a free name in a folder. Each source ends as one
/// outcome, all alike. A failed run leaves the archive's path alone: what stands there is not this run's.
class ArchiveOperation final : public FileOperation {
public:
    ArchiveOperation(QStringList sources, QString destination, std::shared_ptr<const FileSystemService> fs,
                     std::shared_ptr<Archiving> archiver);

    QString title() const override { return QStringLiteral("explorer.operation.archive"); }
    OperationReport run(const ProgressCallback& progress, std::stop_token stop) override;

    /// The free name of the archive among `existing`: one source's stem, several sources' common parent folder
    /// as it is, "Arquivo" for none or the root; ".zip" added.
    static QString archiveName(const QStringList& sources, const QSet<QString>& existing);
    /// The folder the sources' parents share, by whole components; "/" when none.
    static QString commonParent(const QStringList& sources);

private:
    OperationReport allFailed(OperationError error) const;

    QStringList m_sources;
    QString m_destination;
    std::shared_ptr<const FileSystemService> m_fs;
    std::shared_ptr<Archiving> m_archiver;
};

/// An archiver of tests: records its calls, may add the archive to a fake file system, waits, then fails when
/// told to. Its state is guarded by one lock. Production code never makes one.
class FakeArchiver final : public Archiving {
public:
    struct Call {
        QStringList sources;
        QString archive;
        bool operator==(const Call&) const = default;
    };

    [[nodiscard]] Expected<void, ChangeFailure> zip(const QStringList& sources, const QString& archive,
                                                    std::stop_token stop) override;

    QList<Call> calls() const;
    void setFileSystem(std::shared_ptr<FakeFileSystem> fs);
    void setDelay(std::chrono::nanoseconds delay);
    void setFailure(std::optional<OperationError> failure);

private:
    mutable std::mutex m_mutex;
    QList<Call> m_calls;
    std::shared_ptr<FakeFileSystem> m_fs;
    std::chrono::nanoseconds m_delay{};
    std::optional<OperationError> m_failure;
};

}  // namespace qv::explorer
