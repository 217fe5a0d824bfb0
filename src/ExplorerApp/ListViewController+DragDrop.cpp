#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>

#include "ExplorerApp/DragSessionCache.h"
#include "ExplorerApp/DropLog.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/PromisedFileDrop.h"
#include "ExplorerCore/DropRules.h"
#include "ExplorerCore/FilePath.h"

namespace qv::explorerapp {

namespace {

const QString kDropOnTable = QStringLiteral("tabela");
const QString kDropOnTablePromise = QStringLiteral("tabela (promessa)");
const QString kDropOnTableNoFolder = QStringLiteral("tabela (sem pasta aberta)");
const QString kDropOnTableRefused = QStringLiteral("(sem itens, sem executor ou sem pasta aberta)");

/// Control plays the role of Option on Linux: it turns a move into a copy and a copy into a move.
bool tableDropControlHeld(const QDropEvent& event)
{
    return event.modifiers().testFlag(Qt::ControlModifier);
}

}  // namespace

bool ListViewController::isDuplicateInDrag(qsizetype entry) const
{
    // Only tag groups show one item in several places.
    if (m_groupField != explorer::GroupField::tags || entry < 0 || entry >= m_entries.size())
        return false;
    const QString& path = m_entries[entry].id;
    for (const qint64 index : m_selection.selected()) {
        if (index >= entry)
            break;
        if (index >= 0 && index < m_entries.size() && m_entries[index].id == path)
            return true;
    }
    return false;
}

bool ListViewController::acceptsPromise(const QString& destination) const
{
    if (!m_trashFolder)
        return true;
    const QString trash = explorer::FilePath::normalize(*m_trashFolder);
    const QString target = explorer::FilePath::normalize(destination);
    return target != trash && !target.startsWith(trash + u'/');
}

std::optional<QString> ListViewController::dropDestination(int row, bool onRow) const
{
    if (!m_currentFolder)
        return std::nullopt;
    if (onRow && row >= 0) {
        const std::optional<qsizetype> entry = m_rows->entry(row);
        if (entry && *entry < m_entries.size() && m_entries[*entry].isDirectory && !m_entries[*entry].isPackage)
            return m_entries[*entry].id;
    }
    return m_currentFolder;
}

ListViewController::TableDropAnswer ListViewController::validateTableDrop(const QMimeData* data,
                                                                          DragOperations sourceMask,
                                                                          qint64 dragSequence, int row, bool onRow,
                                                                          bool controlHeld)
{
    const auto highlight = [&](const QString& destination) {
        // The shown folder lights the whole table, a folder row only itself.
        return destination == m_currentFolder ? -1 : row;
    };
    if (m_currentFolder && data && PromisedFileDrop::isPromiseOnly(*data)) {
        const std::optional<QString> destination = dropDestination(row, onRow);
        if (!destination || !acceptsPromise(*destination))
            return {};
        const bool copies = sourceMask.contains(DragOperations::copy);
        DropLog::validated(kDropOnTablePromise, dragSequence, 0, std::nullopt, sourceMask,
                           copies ? DragOperations::copy : DragOperations());
        if (!copies)
            return {};
        return {Qt::CopyAction, highlight(*destination)};
    }
    if (!m_currentFolder || !DragPasteboard::hasFiles(data)) {
        DropLog::validated(kDropOnTable, dragSequence, 0, std::nullopt, sourceMask, {});
        return {};
    }
    const QStringList paths = m_dragSession->urls(DraggingInfo{dragSequence, data, sourceMask});
    const std::optional<QString> destination = dropDestination(row, onRow);
    if (!destination) {
        DropLog::validated(kDropOnTableNoFolder, dragSequence, paths.size(), std::nullopt, sourceMask, {});
        return {};
    }
    const explorer::DropEffect effect =
        explorer::DropRules::effect(paths, *destination, true, m_dragSession->sharedIdentifier(paths),
                                    m_dragSession->identifier(*destination), controlHeld);
    DragOperations answer;
    if (effect == explorer::DropEffect::move) {
        if (sourceMask.contains(DragOperations::move))
            answer = DragOperations::move;
        else if (sourceMask.contains(DragOperations::copy))
            answer = DragOperations::copy;
    } else if (effect == explorer::DropEffect::copy && sourceMask.contains(DragOperations::copy)) {
        answer = DragOperations::copy;
    }
    DropLog::validated(kDropOnTable, dragSequence, paths.size(), effect, sourceMask, answer);
    if (answer.isEmpty())
        return {};
    return {answer == DragOperations::move ? Qt::MoveAction : Qt::CopyAction, highlight(*destination)};
}

bool ListViewController::acceptTableDrop(const QMimeData* data, DragOperations sourceMask, qint64 dragSequence, int row,
                                         bool onRow, bool controlHeld)
{
    if (data && PromisedFileDrop::isPromiseOnly(*data)) {
        if (const std::optional<QString> destination = dropDestination(row, onRow)) {
            if (!acceptsPromise(*destination))
                return false;
            PromisedFileDrop::Options options;
            options.fs = m_services.fs;
            options.context = this;
            return PromisedFileDrop::receive(*data, *destination, std::move(options));
        }
    }
    const QStringList paths = data ? m_dragSession->urls(DraggingInfo{dragSequence, data, sourceMask}) : QStringList();
    const std::optional<QString> destination = dropDestination(row, onRow);
    if (paths.isEmpty() || !m_runner || !destination) {
        DropLog::accepted(kDropOnTable, paths.size(), false, kDropOnTableRefused);
        return false;
    }
    DropLog::accepted(kDropOnTable, paths.size(), true, {});
    // The runner decides copy or move again, over the real volumes, when the drop runs.
    m_runner->drop(paths, *destination, controlHeld, sourceMask);
    return true;
}

std::optional<int> ListViewController::tableDragEvent(QDropEvent& event, bool drop)
{
    if (event.type() == QEvent::DragEnter || !m_tableDragSequence)
        m_tableDragSequence = DragSessionCache::nextDragSequence();
    const QPoint position = event.position().toPoint();
    const QModelIndex index = m_table->indexAt(position);
    int row = index.isValid() ? index.row() : -1;
    bool onRow = false;
    if (row >= 0) {
        // The row's edges drop between rows, into the shown folder.
        const QRect rect = m_table->visualRect(index);
        const int edge = qMax(2, rect.height() / 4);
        onRow = position.y() >= rect.top() + edge && position.y() <= rect.bottom() - edge;
    }
    const DragOperations sourceMask = DragOperations::fromQt(event.possibleActions());
    const bool control = tableDropControlHeld(event);
    if (drop) {
        const bool accepted = acceptTableDrop(event.mimeData(), sourceMask, *m_tableDragSequence, row, onRow, control);
        m_tableDragSequence.reset();
        m_dragSession->clear();
        if (accepted)
            event.acceptProposedAction();
        else
            event.ignore();
        return std::nullopt;
    }
    const TableDropAnswer answer =
        validateTableDrop(event.mimeData(), sourceMask, *m_tableDragSequence, row, onRow, control);
    if (answer.action == Qt::IgnoreAction) {
        event.ignore();
        return std::nullopt;
    }
    event.setDropAction(answer.action);
    event.accept();
    return answer.row;
}

void ListViewController::tableDragLeft()
{
    m_tableDragSequence.reset();
    m_dragSession->clear();
}

}  // namespace qv::explorerapp
