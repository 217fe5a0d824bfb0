#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include "ExplorerCore/FileSystemError.h"
#include "ExplorerCore/Subfolders.h"
#include "ExplorerCore/TreeSection.h"

namespace qv::explorer {

/// One node of the navigation tree: a section header, This computer, or a folder or file by path. Shared between
/// the model and the view, and changed only on the main thread. Its `id` stays the same across reloads, so a view
/// keeps expansion and selection by it.
class TreeNode final {
public:
    using Ptr = std::shared_ptr<TreeNode>;

    /// Not loaded, without children and without error.
    TreeNode(std::optional<QString> url, QString title, TreeSection section, bool isSectionHeader = false,
             bool isHidden = false, QString origin = {}, bool titleIsKey = false, bool isSpacer = false);

    /// "header:" + section for a header, else section + "|" + origin + "|" + normalized path.
    static QString identity(TreeSection section, const QString& url, const QString& origin);
    static QString headerIdentity(TreeSection section);
    static constexpr char machineIdentity[] = "machine";

    const std::optional<QString>& url() const { return m_url; }
    const QString& title() const { return m_title; }
    bool titleIsKey() const { return m_titleIsKey; }
    TreeSection section() const { return m_section; }
    bool isSectionHeader() const { return m_isSectionHeader; }
    bool isSpacer() const { return m_isSpacer; }
    bool isHidden() const { return m_isHidden; }
    const QString& origin() const { return m_origin; }
    const QString& id() const { return m_id; }

    /// Absent until loaded.
    const std::optional<QList<Ptr>>& children() const { return m_children; }
    /// Replaces the children and hands out a new revision, from one counter for every node of the process.
    void setChildren(QList<Ptr> children);
    quint64 childrenRevision() const { return m_childrenRevision; }
    bool isLoaded() const { return m_isLoaded; }
    void setLoaded(bool loaded) { m_isLoaded = loaded; }
    /// What a look into the folder found before it was read: the folders it holds; none until then.
    const std::optional<Subfolders>& subfolders() const { return m_subfolders; }
    void setSubfolders(std::optional<Subfolders> found) { m_subfolders = found; }
    bool isLeaf() const { return m_isLeaf; }
    void setLeaf(bool leaf) { m_isLeaf = leaf; }
    const std::optional<FileSystemError>& lastError() const { return m_lastError; }
    void setLastError(std::optional<FileSystemError> error) { m_lastError = error; }
    void setTitle(const QString& title) { m_title = title; }
    void setHidden(bool hidden) { m_isHidden = hidden; }
    /// Overrides the computed id, for nodes without a path (This computer).
    void setId(const QString& id) { m_id = id; }

private:
    std::optional<QString> m_url;
    QString m_title;
    TreeSection m_section;
    bool m_isSectionHeader;
    bool m_isHidden;
    QString m_origin;
    bool m_titleIsKey;
    bool m_isSpacer;
    QString m_id;
    std::optional<QList<Ptr>> m_children;
    quint64 m_childrenRevision = 0;
    bool m_isLoaded = false;
    bool m_isLeaf = false;
    std::optional<Subfolders> m_subfolders;
    std::optional<FileSystemError> m_lastError;
};

}  // namespace qv::explorer
