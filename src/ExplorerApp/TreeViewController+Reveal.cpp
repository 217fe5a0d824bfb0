#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include "ExplorerApp/ExplorerOutlineView.h"
#include "ExplorerApp/TreeOutlineModel.h"
#include "ExplorerApp/TreeViewController.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/TreeModel.h"
#include "ExplorerCore/TreeReveal.h"

namespace qv::explorerapp {

void TreeViewController::reveal(const QString& url)
{
    m_revealed = url;
    if (const explorer::TreeNode::Ptr current = selectedNode())
        if (const std::optional<QString> at = navigationURL(*current);
            at && explorer::FilePath::normalize(*at) == explorer::FilePath::normalize(url))
            return;
    (void)runReveal(QPointer(this), url, ++m_revealSerial);
}

QCoro::Task<void> TreeViewController::runReveal(QPointer<TreeViewController> self, QString url, quint64 serial)
{
    using explorer::TreeNode;
    auto finish = [&](const TreeNode::Ptr& node) {
        if (node && self->m_outline->indexOf(node.get()).isValid()) {
            self->selectProgrammatically(node);
            self->m_view->scrollTo(self->m_outline->indexOf(node.get()));
        }
        Q_EMIT self->revealFinished(url);
    };
    if (explorer::ComputerLocation::isComputer(url)) {
        const TreeNode::Ptr machine = explorer::TreeModel::machineNode(self->m_roots);
        if (!machine || !self->m_outline->indexOf(machine.get()).isValid())
            self->selectProgrammatically(nullptr);
        finish(machine);
        co_return;
    }
    QList<TreeNode::Ptr> candidates;
    auto addLoaded = [&](const TreeNode::Ptr& node) {
        if (node)
            for (const TreeNode::Ptr& child : node->children().value_or(QList<TreeNode::Ptr>()))
                if (child->url())
                    candidates.append(child);
    };
    auto firstRoot = [&](explorer::TreeSection section) -> TreeNode::Ptr {
        for (const TreeNode::Ptr& root : self->m_roots)
            if (root->section() == section)
                return root;
        return nullptr;
    };
    addLoaded(firstRoot(explorer::TreeSection::locations));
    addLoaded(explorer::TreeModel::machineNode(self->m_roots));
    addLoaded(firstRoot(explorer::TreeSection::volumes));
    QStringList rootURLs;
    for (const TreeNode::Ptr& candidate : candidates)
        rootURLs.append(*candidate->url());
    if (candidates.isEmpty()) {
        Q_EMIT self->revealFinished(url);
        co_return;
    }
    // Rows are about to open and the selection to move: a name being typed would be left behind.
    self->cancelRename();
    const std::optional<QString> rootURL = explorer::TreeReveal::closestRoot(url, rootURLs);
    if (!rootURL) {
        Q_EMIT self->revealFinished(url);
        co_return;
    }
    TreeNode::Ptr node = candidates.at(rootURLs.indexOf(*rootURL));
    const QStringList components = explorer::TreeReveal::components(url, *rootURL);
    QStringList chain{node->id()};
    QString path = explorer::FilePath::normalize(*rootURL);
    for (qsizetype i = 0; i + 1 < components.size(); ++i) {
        path = explorer::FilePath::child(path, components.at(i));
        chain.append(TreeNode::identity(node->section(), path, node->origin()));
    }
    const int limit = self->m_expansion.expansionLimit(chain);
    for (qsizetype i = 0; i < components.size() && i < limit; ++i) {
        QFuture<void> loading = self->m_model->loadChildren(node);
        co_await loading;
        // A newer reveal or the controller's end takes over; the selection is theirs.
        if (!self || serial != self->m_revealSerial)
            co_return;
        self->reloadRow(node);
        self->expandProgrammatically(node);
        TreeNode::Ptr next;
        for (const TreeNode::Ptr& child : node->children().value_or(QList<TreeNode::Ptr>()))
            if (child->url() && explorer::FilePath::normalize(*child->url()).section(u'/', -1) == components.at(i)) {
                next = child;
                break;
            }
        if (!next) {
            Q_EMIT self->revealFinished(url);
            co_return;
        }
        node = next;
    }
    finish(node);
}

}  // namespace qv::explorerapp
