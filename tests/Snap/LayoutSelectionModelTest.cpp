#include <gtest/gtest.h>

#include "Snap/LayoutSelectionModel.h"
#include "SnapPrinters.h"

using namespace qv::snap;

namespace {

// A one-zone layout; the name tells apart layouts that share an identifier.
Layout layout(const QString& id, const QString& name = {})
{
    return Layout{id, name.isEmpty() ? id : name, {1, 1}, {{0, 0, 1, 1}}, false};
}

QList<Layout> layouts(const char* joinedIDs)
{
    QList<Layout> out;
    for (const QString& id : QString::fromUtf8(joinedIDs).split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.append(layout(id));
    return out;
}

QStringList ids(const char* joined)
{
    return QString::fromUtf8(joined).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// Rows as "name" or "name*" for an enabled one, joined with commas.
QString shown(const LayoutSelectionModel& model)
{
    QStringList rows;
    for (const auto& row : model.rows())
        rows.append(row.layout.nameKey + (row.isEnabled ? QStringLiteral("*") : QString()));
    return rows.join(QLatin1Char(','));
}

}  // namespace

TEST(LayoutSelectionModelTest, Rows)
{
    QList<Layout> twins = layouts("a,b");
    twins.append(layout("a", "a2"));
    struct Case {
        const char* name;
        QList<Layout> all;
        QStringList enabled;
        const char* rows;
        bool canEnableMore;
    };
    const Case cases[] = {
        {"nothing to offer", {}, ids("a,b,c"), "", true},
        {"enabled first in the user's order", layouts("a,b,c,d"), ids("c,a"), "c*,a*,b,d", true},
        {"unknown identifiers show nothing", layouts("a,b"), ids("x,b,y"), "b*,a", true},
        {"six unknown identifiers reach the limit", layouts("a"), ids("u,v,w,x,y,z"), "a", false},
        {"a shared identifier enabled shows the first and hides both", twins, ids("a"), "a*,b", true},
        {"a shared identifier not enabled lists both", twins, ids("b"), "b*,a,a2", true},
        {"catalogue then custom order for the rest", Layout::factoryCatalog().mid(0, 2) + layouts("mine"), ids("mine"),
         "mine*,snap.layout.half-h,snap.layout.half-v", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LayoutSelectionModel model(c.all, c.enabled);
        EXPECT_EQ(shown(model), QString::fromUtf8(c.rows));
        EXPECT_EQ(model.canEnableMore(), c.canEnableMore);
        EXPECT_EQ(model.enabledIDs(), c.enabled);
        EXPECT_EQ(model.all(), c.all);
    }
}

TEST(LayoutSelectionModelTest, Toggle)
{
    struct Case {
        const char* name;
        const char* all;
        const char* enabled;
        const char* id;
        bool answer;
        const char* after;
    };
    const Case cases[] = {
        {"off always", "a,b", "b,a", "a", true, "b"},
        {"off the last one", "a", "a", "a", true, ""},
        {"off an identifier that names no layout", "a", "x,a", "x", true, "a"},
        {"off removes only the first occurrence", "a", "a,b,a", "a", true, "b,a"},
        {"on at the end with five", "a,b,c,d,e,f", "b,c,d,e,f", "a", true, "b,c,d,e,f,a"},
        {"on refused with six", "a,b,c,d,e,f,g", "a,b,c,d,e,f", "g", false, "a,b,c,d,e,f"},
        {"on refused with six unknown", "a", "u,v,w,x,y,z", "a", false, "u,v,w,x,y,z"},
        {"neither enabled nor offered", "a", "", "x", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutSelectionModel model(layouts(c.all), ids(c.enabled));
        EXPECT_EQ(model.toggle(QString::fromUtf8(c.id)), c.answer);
        EXPECT_EQ(model.enabledIDs(), ids(c.after));
    }
}

TEST(LayoutSelectionModelTest, Move)
{
    struct Case {
        const char* name;
        const char* enabled;
        qsizetype from;
        qsizetype to;
        const char* after;
        const char* rows;
    };
    const Case cases[] = {
        {"0 to 1", "A,B,C", 0, 1, "B,A,C", "B*,A*,C*,D"},
        {"0 to 2", "A,B,C", 0, 2, "B,C,A", "B*,C*,A*,D"},
        {"2 to 0", "A,B,C", 2, 0, "C,A,B", "C*,A*,B*,D"},
        {"1 to 1", "A,B,C", 1, 1, "A,B,C", "A*,B*,C*,D"},
        {"to a disabled row", "A,B,C", 0, 3, "A,B,C", "A*,B*,C*,D"},
        {"from a disabled row", "A,B,C", 3, 0, "A,B,C", "A*,B*,C*,D"},
        {"negative", "A,B,C", -1, 0, "A,B,C", "A*,B*,C*,D"},
        {"past the rows", "A,B,C", 0, 9, "A,B,C", "A*,B*,C*,D"},
        {"an unknown identifier keeps its place", "A,X,B,C", 0, 1, "X,B,A,C", "B*,A*,C*,D"},
        {"upwards past an unknown identifier", "A,X,B,C", 1, 0, "B,A,X,C", "B*,A*,C*,D"},
        {"to the last enabled row past an unknown one", "A,X,B,C", 0, 2, "X,B,C,A", "B*,C*,A*,D"},
        {"rows count only known identifiers", "X,A,B", 1, 2, "X,A,B", "A*,B*,C,D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutSelectionModel model(layouts("A,B,C,D"), ids(c.enabled));
        model.move(c.from, c.to);
        EXPECT_EQ(model.enabledIDs(), ids(c.after));
        EXPECT_EQ(shown(model), QString::fromUtf8(c.rows));
    }
}

TEST(LayoutSelectionModelTest, EqualityAndReplacingTheLayouts)
{
    LayoutSelectionModel a(layouts("a,b"), ids("a"));
    LayoutSelectionModel b(layouts("a,b"), ids("a"));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, LayoutSelectionModel(layouts("b,a"), ids("a")));
    EXPECT_NE(a, LayoutSelectionModel(layouts("a,b"), ids("a,a")));
    // A newly saved custom layout is offered as the last disabled row until switched on.
    b.setAll(layouts("a,b,new"));
    EXPECT_EQ(shown(b), "a*,b,new");
    EXPECT_TRUE(b.toggle(QStringLiteral("new")));
    EXPECT_EQ(shown(b), "a*,new*,b");
}
