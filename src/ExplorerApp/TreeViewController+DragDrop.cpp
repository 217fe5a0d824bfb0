#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QMimeData>
#include <QtConcurrent/QtConcurrentRun>

#include "ExplorerApp/DragSessionCache.h"
#include "ExplorerApp/DropLog.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/TreeOutlineModel.h"
#include "ExplorerApp/TreeViewController.h"
#include "ExplorerCore/DropRules.h"
#include "ExplorerCore/FavoritesDrop.h"
#include "ExplorerCore/FavoritesReorder.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/FileSystemService.h"
#include "ExplorerCore/TreeModel.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/IoPool.h"

namespace qv::explorerapp {

namespace {

const QString kDropOnTree = QStringLiteral("árvore");
const QString kDropOnTreeFavorites = QStringLiteral("árvore (favoritos)");
const QString kDropOnTreeTrash = QStringLiteral("árvore (Lixeira)");
const QString kDropOnTreeRecent = QStringLiteral("árvore (recente)");
const QString kDropOnTreeNoFolder = QStringLiteral("árvore (sem pasta)");

explorer::FavoritesDrop::Operations treeFavoritesOperations(DragOperations mask)
{
    using Ops = explorer::FavoritesDrop::Operations;
    Ops operations;
    if (mask.contains(DragOperations::copy))
        operations.insert(Ops::copy);
    if (mask.contains(DragOperations::move))
        operations.insert(Ops::move);
    if (mask.contains(DragOperations::link))
        operations.insert(Ops::link);
    if (mask.contains(DragOperations::generic))
        operations.insert(Ops::generic);
    return operations;
}

bool isSameTreeItem(const QString& a, const QString& b)
{
    return explorer::FilePath::normalize(a) == explorer::FilePath::normalize(b);
}

}  // namespace

void TreeViewController::setRunner(OperationRunner* runner)
{
    m_runner = runner;
}

QMimeData* TreeViewController::dragData(const explorer::TreeNode::Ptr& node) const
{
    if (!node || node->isSectionHeader() || node->isSpacer() || !node->url())
        return nullptr;
    // The name's own bytes, percent-encoded: a name that is not UTF-8 reaches the receiver as it is on disk.
    const QByteArray bytes = FileNameCodec::encode(explorer::FilePath::normalize(*node->url()));
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/uri-list"), "file://" + bytes.toPercentEncoding("/") + "\r\n");
    data->setText(FileNameCodec::displayed(*node->url()));
    return data;
}

bool TreeViewController::canTrash(const QStringList& paths) const
{
    if (paths.isEmpty())
        return false;
    QStringList mountPoints;
    for (const explorer::TreeNode::Ptr& root : m_roots)
        if (root->section() == explorer::TreeSection::volumes)
            for (const explorer::TreeNode::Ptr& volume : root->children().value_or(QList<explorer::TreeNode::Ptr>()))
                if (volume->url())
                    mountPoints.append(explorer::FilePath::normalize(*volume->url()));
    const std::optional<QString>& trash = m_model->trashURL();
    for (const QString& path : paths) {
        const QString item = explorer::FilePath::normalize(path);
        if (item == u"/" || mountPoints.contains(item) || isSameTreeItem(item, QDir::homePath())
            || (trash && isSameTreeItem(item, *trash)))
            return false;
    }
    return true;
}

TreeViewController::DropAnswer TreeViewController::validateDrop(const QMimeData* data, DragOperations sourceMask,
                                                                qint64 dragSequence,
                                                                const explorer::TreeNode::Ptr& node, int childIndex,
                                                                bool controlHeld)
{
    using explorer::TreeSection;
    auto refuse = [&](const QString& caller, qsizetype items) {
        DropLog::validated(caller, dragSequence, items, std::nullopt, sourceMask, {});
        return DropAnswer{};
    };
    if (!node || !DragPasteboard::hasFiles(data))
        return refuse(kDropOnTree, 0);
    if (node->section() == TreeSection::recentFiles)
        return refuse(kDropOnTreeRecent, 0);
    if (node->section() == TreeSection::favorites) {
        DropTarget target{node, childIndex};
        if (!node->isSectionHeader())
            for (const explorer::TreeNode::Ptr& root : m_roots)
                if (root->section() == TreeSection::favorites) {
                    // Onto a favorite's row: before that favorite; onto a folder inside one: at the end.
                    target = {root, -1};
                    const QList<explorer::TreeNode::Ptr> favorites =
                        root->children().value_or(QList<explorer::TreeNode::Ptr>());
                    for (qsizetype i = 0; node->url() && i < favorites.size(); ++i)
                        if (favorites.at(i)->url() == node->url()) {
                            target.childIndex = int(i);
                            break;
                        }
                    break;
                }
        const explorer::FavoritesDrop::Operations operation =
            explorer::FavoritesDrop::operation(treeFavoritesOperations(sourceMask));
        const DragOperations answer = DragOperations::fromSource(operation);
        DropLog::validated(kDropOnTreeFavorites, dragSequence, 0, std::nullopt, sourceMask,
                           operation.contains(explorer::FavoritesDrop::Operations::link) ? DragOperations::link
                           : operation.contains(explorer::FavoritesDrop::Operations::generic) ? DragOperations::generic
                                                                                              : DragOperations());
        if (answer.isEmpty())
            return {};
        return {Qt::LinkAction, target};
    }
    if (!node->url() || node->isSectionHeader())
        return refuse(kDropOnTreeNoFolder, 0);
    const DropTarget target{node, -1};
    const QStringList paths = m_dragSession->urls(DraggingInfo{dragSequence, data, sourceMask});
    const std::optional<QString>& trash = m_model->trashURL();
    if (trash && isSameTreeItem(*node->url(), *trash)) {
        const bool moves = canTrash(paths) && sourceMask.contains(DragOperations::move);
        DropLog::validated(kDropOnTreeTrash, dragSequence, paths.size(), std::nullopt, sourceMask,
                           moves ? DragOperations::move : DragOperations());
        return moves ? DropAnswer{Qt::MoveAction, target} : DropAnswer{};
    }
    const explorer::DropEffect effect =
        explorer::DropRules::effect(paths, *node->url(), true, m_dragSession->sharedIdentifier(paths),
                                    m_dragSession->identifier(*node->url()), controlHeld);
    DragOperations answer;
    if (effect == explorer::DropEffect::move && sourceMask.contains(DragOperations::move))
        answer = DragOperations::move;
    else if (effect != explorer::DropEffect::none && sourceMask.contains(DragOperations::copy))
        answer = DragOperations::copy;
    DropLog::validated(kDropOnTree, dragSequence, paths.size(), effect, sourceMask, answer);
    if (answer.isEmpty())
        return {};
    return {answer == DragOperations::move ? Qt::MoveAction : Qt::CopyAction, target};
}

bool TreeViewController::acceptDrop(const QMimeData* data, DragOperations sourceMask, qint64 dragSequence,
                                    const explorer::TreeNode::Ptr& node, int childIndex, bool controlHeld)
{
    using explorer::TreeSection;
    const QStringList paths = m_dragSession->urls(DraggingInfo{dragSequence, data, sourceMask});
    if (paths.isEmpty() || !node || node->section() == TreeSection::recentFiles)
        return false;
    if (node->section() == TreeSection::favorites) {
        // A newer favorites drop replaces one still reading its items.
        (void)runFavoritesDrop(QPointer(this), paths, childIndex, ++m_dropSerial);
        return true;
    }
    if (!node->url() || node->isSectionHeader() || !m_runner) {
        DropLog::accepted(kDropOnTree, paths.size(), false, QStringLiteral("(nó sem pasta, cabeçalho ou sem executor)"));
        return false;
    }
    const std::optional<QString>& trash = m_model->trashURL();
    if (trash && isSameTreeItem(*node->url(), *trash)) {
        if (!canTrash(paths)) {
            DropLog::accepted(kDropOnTreeTrash, paths.size(), false,
                              QStringLiteral("(raiz de volume, pasta pessoal ou a própria Lixeira)"));
            return false;
        }
        DropLog::accepted(kDropOnTreeTrash, paths.size(), true, {});
        m_runner->deleteItems(paths, false);
        return true;
    }
    DropLog::accepted(kDropOnTree, paths.size(), true, {});
    m_runner->drop(paths, *node->url(), controlHeld, sourceMask);
    return true;
}

QCoro::Task<void> TreeViewController::runFavoritesDrop(QPointer<TreeViewController> self, QStringList paths,
                                                       int childIndex, quint64 serial)
{
    if (!self)
        co_return;
    std::shared_ptr<const explorer::FileSystemService> fs = self->m_fs;
    int insertion = childIndex;
    int accepted = 0;
    for (const QString& path : paths) {
        QFuture<bool> reading = QtConcurrent::run(&ioThreadPool(), [fs, path] {
            const auto entry = fs->entry(path, {});
            // Only folders become favorites; a package is a document to the user.
            return entry.has_value() && entry->isDirectory && !entry->isPackage;
        });
        co_await reading;
        if (!self || serial != self->m_dropSerial)
            co_return;
        if (!reading.result())
            continue;
        explorer::TreeModel* model = self->m_model;
        std::optional<int> from = model->indexOfFavorite(path);
        if (!from) {
            model->addFavorite(path);
            from = model->indexOfFavorite(path);
        }
        if (!from)
            continue;
        if (const std::optional<qsizetype> to =
                explorer::FavoritesReorder::destinationIndex(*from, insertion, model->favorites().size())) {
            model->moveFavorite(*from, int(*to));
            insertion = int(*to) + 1;
        }
        ++accepted;
    }
    if (accepted == 0)
        self->beep();
    self->reloadFavorites();
    Q_EMIT self->favoritesDropFinished(accepted);
}

}  // namespace qv::explorerapp
