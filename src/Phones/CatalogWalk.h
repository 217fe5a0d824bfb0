#pragma once

#include <optional>
#include <unordered_set>

#include <QList>
#include <QString>
#include <QStringList>

namespace qv::phones {

/// One item met by the walk: its names from the top level down (its own last, none empty) and whether the
/// children function gave a list for it, even an empty one.
template <class Item>
struct CatalogVisit {
    Item* item = nullptr;
    QStringList components;
    bool isFolder = false;
    bool operator==(const CatalogVisit&) const = default;
};

/// Flattens a device's item tree and its separate list of files into one ordered list of visits: the tree
/// depth-first, every folder before its contents, then the extra files the tree did not reach. Items are told
/// apart by object identity; each is reported once, at its first meeting, so an item in two folders, a cycle or a
/// file both in the tree and in the list cannot repeat or loop. A nameless folder is not reported and its
/// children take its place. The tree is cut below depth 255 and an ancestor chain is followed for 256 steps.
class CatalogWalk final {
public:
    CatalogWalk() = delete;

    static constexpr int maxDepth = 255;
    static constexpr int maxAncestors = 256;

    /// `name(item)` gives an optional text, `children(item)` an optional list of items (none for a file),
    /// `parent(item)` an item or null. They are called during the walk only.
    template <class Item, class NameFn, class ChildrenFn, class ParentFn>
    static QList<CatalogVisit<Item>> walk(const QList<Item*>& roots, const QList<Item*>& extraFiles, NameFn name,
                                          ChildrenFn children, ParentFn parent)
    {
        QList<CatalogVisit<Item>> visits;
        std::unordered_set<const Item*> seen;
        const auto visit = [&](const auto& self, const QList<Item*>& items, const QStringList& components,
                               int depth) -> void {
            if (depth > maxDepth)
                return;
            for (Item* item : items) {
                if (!seen.insert(item).second)
                    continue;
                const std::optional<QList<Item*>> kids = children(item);
                const std::optional<QString> itemName = name(item);
                if (itemName && !itemName->isEmpty()) {
                    QStringList path = components;
                    path.append(*itemName);
                    visits.append(CatalogVisit<Item>{item, path, kids.has_value()});
                    if (kids)
                        self(self, *kids, path, depth + 1);
                } else if (kids) {
                    self(self, *kids, components, depth + 1);
                }
            }
        };
        visit(visit, roots, QStringList(), 0);

        for (Item* file : extraFiles) {
            if (seen.contains(file))
                continue;
            const std::optional<QString> fileName = name(file);
            if (!fileName || fileName->isEmpty())
                continue;
            QStringList path{*fileName};
            Item* ancestor = parent(file);
            for (int step = 0; ancestor && step < maxAncestors; ++step) {
                if (const std::optional<QString> n = name(ancestor); n && !n->isEmpty())
                    path.prepend(*n);
                ancestor = parent(ancestor);
            }
            seen.insert(file);
            visits.append(CatalogVisit<Item>{file, path, false});
        }
        return visits;
    }
};

}  // namespace qv::phones
