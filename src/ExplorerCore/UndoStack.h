#pragma once

#include <memory>
#include <optional>
#include <stop_token>

#include <QFuture>
#include <QList>
#include <QObject>

#include "ExplorerCore/OperationReport.h"
#include "ExplorerCore/UndoEntry.h"

namespace qv::explorer {

class FileSystemService;
class ImageRotator;

/// A window's history of finished steps, reversed and applied again against the disk as it now is: no snapshot
/// is kept. Each list keeps at most `limit` entries. `undo()` and `redo()` take their entry off the list at once,
/// run the reverse on the I/O pool item by item, and put the reverse of what succeeded on the other list, so a
/// redo only applies again what the undo achieved. Neither fails as a whole: every problem is an item's outcome.
/// Lives on the main thread.
class UndoStack final : public QObject {
    Q_OBJECT

public:
    static constexpr int defaultLimit = 20;

    /// A limit below 0 counts as 0. The rotator turns images back; without one a rotation cannot be undone.
    UndoStack(int limit, std::shared_ptr<const FileSystemService> fs,
              std::shared_ptr<const ImageRotator> rotator = {}, QObject* parent = nullptr);
    /// Stops the reversals still running.
    ~UndoStack() override;

    int limit() const { return m_limit; }
    qsizetype count() const { return m_entries.size(); }
    bool canUndo() const { return !m_entries.isEmpty(); }
    bool canRedo() const { return !m_redoEntries.isEmpty(); }
    std::optional<UndoEntry> peek() const;
    std::optional<UndoEntry> peekRedo() const;

    /// Records a step; the redo list starts over.
    void push(UndoEntry entry);
    void clear();
    /// Whether a finished operation may be recorded: not when it replaced an item, which is gone for good.
    static bool isUndoable(const OperationReport& report);

    /// The report of the reverse that ran, or none when there was nothing to undo (redo).
    QFuture<std::optional<OperationReport>> undo();
    QFuture<std::optional<OperationReport>> redo();
    /// Stops the reversals running now; the items they had not reached are reported `cancelled`. Safe from any
    /// thread.
    void cancel();

Q_SIGNALS:
    /// Either list changed.
    void changed();

private:
    QFuture<std::optional<OperationReport>> reverse(bool fromUndoList);
    void append(UndoEntry entry);

    int m_limit = 0;
    std::shared_ptr<const FileSystemService> m_fs;
    std::shared_ptr<const ImageRotator> m_rotator;
    QList<UndoEntry> m_entries;
    QList<UndoEntry> m_redoEntries;
    std::stop_source m_stop;
};

}  // namespace qv::explorer
