#include <algorithm>

#include "ExplorerApp/ExplorerOutlineView.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/RenameField.h"
#include "ExplorerApp/TreeOutlineModel.h"
#include "ExplorerApp/TreeViewController.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/NameValidator.h"
#include "ExplorerCore/TreeModel.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

namespace {

QString treeNameOnDisk(const QString& url)
{
    return explorer::FilePath::normalize(url).section(u'/', -1);
}

}  // namespace

void TreeViewController::beginRename(const explorer::TreeNode::Ptr& node)
{
    if (isRenaming() || !node || !node->url() || node->isSectionHeader())
        return;
    const QModelIndex index = m_outline->indexOf(node.get());
    if (!index.isValid())
        return;
    m_view->scrollTo(index);
    highlight(node);
    m_view->setFocus(Qt::OtherFocusReason);
    m_renamingNode = node;
    auto* field = new RenameField(m_view->viewport());
    field->setObjectName(QStringLiteral("explorerTreeRenameField"));
    field->setAccessibleName(L::text("explorer.tree.renameField"));
    m_renamingField = field;
    field->setBeep([this] { beep(); });
    // A name another item of the folder holds is refused while the user types, as the listing's rename refuses it.
    field->setNameTaken([this, node](const QString& name) { return isNameTakenBeside(node, name); });
    // Over the row's text, beside its icon.
    QRect rect = m_view->visualRect(index);
    rect.setLeft(rect.left() + m_view->iconSize().width() + 6);
    field->setGeometry(rect);
    connect(field, &RenameField::committed, this, &TreeViewController::commitRename);
    connect(field, &RenameField::cancelled, this, [this] { cancelRename(); });
    // The name on disk, which a localized title or a favorite's title can hide.
    field->beginEditing(treeNameOnDisk(*node->url()), true);
    field->show();
    field->setFocus(Qt::OtherFocusReason);
    Q_EMIT renamingChanged();
}

void TreeViewController::cancelRename()
{
    if (!isRenaming())
        return;
    m_isCancellingRename = true;
    endRename(true);
}

void TreeViewController::endRename(bool)
{
    m_isCancellingRename = false;
    m_renamingNode.reset();
    // The field leaves and the row's own title shows again.
    if (RenameField* field = m_renamingField) {
        m_renamingField = nullptr;
        field->disconnect(this);
        field->hide();
        field->deleteLater();
    }
    restoreHighlight();
    if (m_view->isVisible() && !m_view->hasFocus())
        m_view->setFocus(Qt::OtherFocusReason);
    Q_EMIT renamingChanged();
}

void TreeViewController::commitRename(const QString& name)
{
    const bool cancelled = m_isCancellingRename;
    const explorer::TreeNode::Ptr node = m_renamingNode;
    endRename(cancelled);
    if (cancelled || !node || !node->url() || !m_runner)
        return;
    if (name == treeNameOnDisk(*node->url()) || explorer::NameValidator::validate(name))
        return;
    m_runner->rename(*node->url(), name, [self = QPointer(this), node](std::optional<QString> renamed) {
        // Nothing renamed: the row shows its old name again.
        if (self && !renamed)
            self->reloadRow(node);
    });
}

bool TreeViewController::isNameTakenBeside(const explorer::TreeNode::Ptr& node, const QString& name) const
{
    if (!node || !node->url() || name == treeNameOnDisk(*node->url()))
        return false;
    const QString path = explorer::FilePath::normalize(*node->url());
    const std::optional<QString> folder = explorer::FilePath::parent(path);
    if (!folder)
        return false;
    // The folder as the tree read it holds its files and hidden items too.
    if (m_model)
        if (const std::optional<QStringList> names = m_model->namesRead(*folder); names && names->contains(name))
            return true;
    // The rows beside it, when the row above shows the same folder.
    const explorer::TreeNode::Ptr above = m_outline->node(m_outline->indexOf(node.get()).parent());
    if (!above || !above->url() || explorer::FilePath::normalize(*above->url()) != *folder)
        return false;
    const QList<explorer::TreeNode::Ptr> siblings = above->children().value_or(QList<explorer::TreeNode::Ptr>());
    return std::any_of(siblings.cbegin(), siblings.cend(), [&](const explorer::TreeNode::Ptr& sibling) {
        return sibling != node && sibling->url() && treeNameOnDisk(*sibling->url()) == name;
    });
}

RenameField* TreeViewController::renamingField() const
{
    return m_renamingField;
}

QList<explorer::TreeNode::Ptr> TreeViewController::ancestorsOfRenamingRow() const
{
    QList<explorer::TreeNode::Ptr> ancestors;
    if (!m_renamingNode)
        return ancestors;
    for (QModelIndex at = m_outline->indexOf(m_renamingNode.get()).parent(); at.isValid(); at = at.parent())
        if (const explorer::TreeNode::Ptr node = m_outline->node(at))
            ancestors.append(node);
    return ancestors;
}

}  // namespace qv::explorerapp
