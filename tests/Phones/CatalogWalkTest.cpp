#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Phones/CatalogWalk.h"

namespace qv::phones {
namespace {

// An item object of a device's tree: identity is the object, never its name.
struct WalkItem {
    std::optional<QString> name;
    std::optional<QList<WalkItem*>> children;  // none: a file
    WalkItem* parent = nullptr;
    int nameCalls = 0;
};

class WalkTree {
public:
    WalkItem* file(const char* name, WalkItem* parent = nullptr)
    {
        return add(name ? std::optional<QString>(QString::fromUtf8(name)) : std::nullopt, std::nullopt, parent);
    }
    WalkItem* folder(const char* name, WalkItem* parent = nullptr)
    {
        return add(name ? std::optional<QString>(QString::fromUtf8(name)) : std::nullopt, QList<WalkItem*>{}, parent);
    }
    // Lists `child` in `folder` (a child may be listed in several folders).
    static void list(WalkItem* folder, WalkItem* child) { folder->children->append(child); }

    QList<CatalogVisit<WalkItem>> walk(const QList<WalkItem*>& roots, const QList<WalkItem*>& extra = {})
    {
        return CatalogWalk::walk<WalkItem>(
            roots, extra,
            [](WalkItem* i) {
                ++i->nameCalls;
                return i->name;
            },
            [](WalkItem* i) { return i->children; }, [](WalkItem* i) { return i->parent; });
    }

private:
    WalkItem* add(std::optional<QString> name, std::optional<QList<WalkItem*>> children, WalkItem* parent)
    {
        m_items.push_back(std::make_unique<WalkItem>(WalkItem{std::move(name), std::move(children), parent, 0}));
        WalkItem* item = m_items.back().get();
        if (parent && parent->children)
            parent->children->append(item);
        return item;
    }
    std::vector<std::unique_ptr<WalkItem>> m_items;
};

QStringList walked(const QList<CatalogVisit<WalkItem>>& visits)
{
    QStringList out;
    for (const auto& v : visits)
        out.append(v.components.join(u'/') + (v.isFolder ? u"/" : u""));
    return out;
}

TEST(CatalogWalkTest, TreeThenExtraFiles)
{
    struct Case {
        const char* what;
        std::function<QList<CatalogVisit<WalkItem>>(WalkTree&)> build;
        QStringList expected;
    };
    const Case cases[] = {
        {"nothing", [](WalkTree& t) { return t.walk({}); }, {}},
        {"pre-order, siblings in order",
         [](WalkTree& t) {
             WalkItem* dcim = t.folder("DCIM");
             WalkItem* camera = t.folder("Camera", dcim);
             t.file("IMG_2.JPG", camera);
             t.file("IMG_1.JPG", camera);
             t.file("notas.txt", dcim);
             WalkItem* empty = t.folder("Vazia");
             return t.walk({dcim, empty});
         },
         {u"DCIM/"_qs, u"DCIM/Camera/"_qs, u"DCIM/Camera/IMG_2.JPG"_qs, u"DCIM/Camera/IMG_1.JPG"_qs,
          u"DCIM/notas.txt"_qs, u"Vazia/"_qs}},
        {"an item in two folders, under the first",
         [](WalkTree& t) {
             WalkItem* a = t.folder("A");
             WalkItem* b = t.folder("B");
             WalkItem* shared = t.file("comum.jpg", a);
             WalkTree::list(b, shared);
             return t.walk({a, b});
         },
         {u"A/"_qs, u"A/comum.jpg"_qs, u"B/"_qs}},
        {"a nameless folder gives way to its children",
         [](WalkTree& t) {
             WalkItem* top = t.folder("Top");
             WalkItem* nameless = t.folder("", top);
             t.file("dentro", nameless);
             WalkItem* unnamed = t.folder(nullptr);
             t.file("solto", unnamed);
             t.file("", top);
             return t.walk({top, unnamed});
         },
         {u"Top/"_qs, u"Top/dentro"_qs, u"solto"_qs}},
        {"a cycle is met once",
         [](WalkTree& t) {
             WalkItem* a = t.folder("A");
             WalkItem* b = t.folder("B", a);
             WalkTree::list(b, a);
             WalkTree::list(b, b);
             return t.walk({a, a});
         },
         {u"A/"_qs, u"A/B/"_qs}},
        {"extra files after the tree",
         [](WalkTree& t) {
             WalkItem* dcim = t.folder("DCIM");
             WalkItem* inTree = t.file("tree.jpg", dcim);
             WalkItem* hidden = t.folder("Oculta", dcim);
             hidden->children->clear();  // the tree does not reach its file
             WalkItem* loose = t.file("loose.jpg", hidden);
             WalkItem* nameless = t.file("");
             WalkItem* orphanParent = t.folder(nullptr);
             WalkItem* orphan = t.file("orfão\nfoto.jpg", orphanParent);
             return t.walk({dcim}, {inTree, loose, nameless, orphan, loose});
         },
         {u"DCIM/"_qs, u"DCIM/tree.jpg"_qs, u"DCIM/Oculta/"_qs, u"DCIM/Oculta/loose.jpg"_qs, u"orfão\nfoto.jpg"_qs}},
    };
    for (const Case& c : cases) {
        WalkTree tree;
        EXPECT_EQ(walked(c.build(tree)), c.expected) << c.what;
    }
}

TEST(CatalogWalkTest, DepthIsCutBelowTheLimit)
{
    WalkTree tree;
    WalkItem* root = tree.folder("d0");
    WalkItem* at = root;
    for (int depth = 1; depth <= 300; ++depth)
        at = tree.folder(QByteArray::number(depth).constData(), at);
    const auto visits = tree.walk({root});
    ASSERT_EQ(visits.size(), CatalogWalk::maxDepth + 1) << "depths 0 to 255";
    EXPECT_EQ(visits.last().components.size(), 256);
    EXPECT_EQ(visits.last().components.last(), u"255"_qs);
    EXPECT_TRUE(visits.last().isFolder);
}

TEST(CatalogWalkTest, AncestorChainsAreBounded)
{
    WalkTree tree;
    // 300 named ancestors above a loose file: only the nearest 256 are followed.
    WalkItem* at = nullptr;
    for (int i = 0; i < 300; ++i)
        at = tree.folder(QByteArray("a").append(QByteArray::number(i)).constData(), at);
    WalkItem* file = tree.file("f", at);
    at->children->clear();
    const auto deep = tree.walk({}, {file});
    ASSERT_EQ(deep.size(), 1);
    EXPECT_EQ(deep.first().components.size(), 257);
    EXPECT_EQ(deep.first().components.first(), u"a44"_qs);
    EXPECT_FALSE(deep.first().isFolder);

    // A parent chain that loops ends at the bound too.
    WalkItem* x = tree.folder("x");
    WalkItem* y = tree.folder("y", x);
    x->parent = y;
    WalkItem* looped = tree.file("l", y);
    y->children->clear();
    const auto loop = tree.walk({}, {looped});
    ASSERT_EQ(loop.size(), 1);
    EXPECT_EQ(loop.first().components.size(), 257);
}

}  // namespace
}  // namespace qv::phones
