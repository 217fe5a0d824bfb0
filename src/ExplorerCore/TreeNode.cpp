#include "ExplorerCore/TreeNode.h"

#include <atomic>

#include "ExplorerCore/FilePath.h"

namespace qv::explorer {

namespace {

std::atomic<quint64> revisions{0};

}  // namespace

TreeNode::TreeNode(std::optional<QString> url, QString title, TreeSection section, bool isSectionHeader, bool isHidden,
                   QString origin, bool titleIsKey, bool isSpacer)
    : m_url(std::move(url)), m_title(std::move(title)), m_section(section), m_isSectionHeader(isSectionHeader),
      m_isHidden(isHidden), m_origin(std::move(origin)), m_titleIsKey(titleIsKey), m_isSpacer(isSpacer)
{
    if (m_isSectionHeader)
        m_id = headerIdentity(m_section);
    else if (m_url)
        m_id = identity(m_section, *m_url, m_origin);
}

QString TreeNode::identity(TreeSection section, const QString& url, const QString& origin)
{
    return rawString(section) + u'|' + origin + u'|' + FilePath::normalize(url);
}

QString TreeNode::headerIdentity(TreeSection section)
{
    return QStringLiteral("header:") + rawString(section);
}

void TreeNode::setChildren(QList<Ptr> children)
{
    m_children = std::move(children);
    m_childrenRevision = ++revisions;
}

}  // namespace qv::explorer
