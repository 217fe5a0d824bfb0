#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "QuorvelleCore/Foundation/L.h"
#include "Snap/GroupRestore.h"
#include "Snap/SnapGroup.h"
#include "SnapPrinters.h"

using namespace qv;
using namespace qv::snap;
using windowkit::WindowHandle;

namespace {

SnapGroup group(int id, const char* layoutID, int memberCount)
{
    SnapGroup g{id, QString::fromUtf8(layoutID), {0, 0, 1440, 900}, {}, false};
    for (int i = 0; i < memberCount; ++i)
        g.members.push_back({WindowHandle(quint32(100 + i), 7), {double(i) / memberCount, 0, 1.0 / memberCount, 1}});
    return g;
}

}  // namespace

TEST(GroupRestoreTest, MenuTitlesInBothLanguages)
{
    QList<Layout> catalog = Layout::factoryCatalog();
    catalog.append(Layout{QStringLiteral("custom-1"), QStringLiteral("Coding %2 setup"), {2, 1}, {}, false});
    // Oldest first, whatever the ids: group 3 formed before group 1.
    const std::vector<SnapGroup> groups{group(3, "custom-1", 2), group(1, "half-h", 2), group(2, "custom-gone", 3)};
    struct Case {
        const char* language;
        QStringList expected;
    };
    const Case cases[] = {
        {"en",
         {"Group 3: Coding %2 setup (2 windows)", "Group 1: Halves, side by side (2 windows)",
          "Group 2: custom-gone (3 windows)"}},
        {"pt-BR",
         {"Grupo 3: Coding %2 setup (2 janelas)",
          QString("Grupo 1: " + L::string("snap.layout.half-h", QStringLiteral("pt-BR")) + " (2 janelas)"),
          "Grupo 2: custom-gone (3 janelas)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(GroupRestore::menuTitles(groups, catalog, QString::fromLatin1(c.language)), c.expected);
        EXPECT_TRUE(GroupRestore::menuTitles({}, catalog, QString::fromLatin1(c.language)).isEmpty());
        EXPECT_NE(L::string("snap.menu.noGroups", QString::fromLatin1(c.language)), "snap.menu.noGroups");
    }
}

TEST(SnapGroupTest, MemberOperations)
{
    const WindowHandle a(1, 10), b(2, 10), c(3, 11), aWithoutNumber(std::nullopt, 10);
    const Zone left{0, 0, 0.5, 1}, right{0.5, 0, 0.5, 1}, top{0, 0, 1, 0.5};
    const SnapGroup start{1, "half-h", {0, 0, 1000, 800}, {{a, left}, {b, right}}, false};
    struct Case {
        const char* name;
        std::function<void(SnapGroup&)> change;
        std::vector<SnapMember> expected;
    };
    const Case cases[] = {
        {"add into an occupied zone drops the occupant",
         [&](SnapGroup& g) { g.add(c, left); },
         {{b, right}, {c, left}}},
        {"add of a member moves it to the end", [&](SnapGroup& g) { g.add(a, top); }, {{b, right}, {a, top}}},
        {"remove keeps the order", [&](SnapGroup& g) { g.remove(a); }, {{b, right}}},
        {"a handle without a number is another window",
         [&](SnapGroup& g) { g.remove(aWithoutNumber); },
         {{a, left}, {b, right}}},
        {"update zones with matching count",
         [&](SnapGroup& g) {
             g.updateZones({top, left});
         },
         {{a, top}, {b, left}}},
        {"update zones with another count", [&](SnapGroup& g) { g.updateZones({top}); }, {{a, left}, {b, right}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        SnapGroup g = start;
        k.change(g);
        EXPECT_EQ(g.members, k.expected);
    }
    EXPECT_TRUE(start.contains(a));
    EXPECT_FALSE(start.contains(aWithoutNumber));
    EXPECT_FALSE(start.contains(c));
}
