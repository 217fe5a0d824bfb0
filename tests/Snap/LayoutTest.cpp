#include <algorithm>

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/L.h"
#include "Snap/EditorState.h"
#include "Snap/Layout.h"
#include "SnapPrinters.h"

using namespace qv;
using namespace qv::snap;

namespace {

const Layout& catalogLayout(const char* id)
{
    const auto& catalog = Layout::factoryCatalog();
    const auto it =
        std::find_if(catalog.begin(), catalog.end(), [id](const Layout& l) { return l.id == QLatin1String(id); });
    EXPECT_NE(it, catalog.end()) << id;
    return *it;
}

}  // namespace

// Each catalogue zone written as the cells it covers: the catalogue must hold exactly the grid's quotients.
TEST(LayoutTest, CatalogueZonesAreTheirCellRanges)
{
    struct Case {
        const char* id;
        Grid grid;
        std::vector<std::pair<Cell, Cell>> cells;
    };
    const Case cases[] = {
        {"half-h", {2, 1}, {{{0, 0}, {0, 0}}, {{1, 0}, {1, 0}}}},
        {"half-v", {1, 2}, {{{0, 0}, {0, 0}}, {{0, 1}, {0, 1}}}},
        {"70-30-left", {10, 1}, {{{0, 0}, {6, 0}}, {{7, 0}, {9, 0}}}},
        {"70-30-right", {10, 1}, {{{0, 0}, {2, 0}}, {{3, 0}, {9, 0}}}},
        {"half-left-two-right", {2, 2}, {{{0, 0}, {0, 1}}, {{1, 0}, {1, 0}}, {{1, 1}, {1, 1}}}},
        {"half-right-two-left", {2, 2}, {{{1, 0}, {1, 1}}, {{0, 0}, {0, 0}}, {{0, 1}, {0, 1}}}},
        {"half-top-two-bottom", {2, 2}, {{{0, 0}, {1, 0}}, {{0, 1}, {0, 1}}, {{1, 1}, {1, 1}}}},
        {"half-bottom-two-top", {2, 2}, {{{0, 1}, {1, 1}}, {{0, 0}, {0, 0}}, {{1, 0}, {1, 0}}}},
        {"thirds", {3, 1}, {{{0, 0}, {0, 0}}, {{1, 0}, {1, 0}}, {{2, 0}, {2, 0}}}},
        {"quadrants", {2, 2}, {{{0, 0}, {0, 0}}, {{1, 0}, {1, 0}}, {{0, 1}, {0, 1}}, {{1, 1}, {1, 1}}}},
        {"50-25-25", {4, 1}, {{{0, 0}, {1, 0}}, {{2, 0}, {2, 0}}, {{3, 0}, {3, 0}}}},
        {"25-50-25", {4, 1}, {{{0, 0}, {0, 0}}, {{1, 0}, {2, 0}}, {{3, 0}, {3, 0}}}},
        {"25-25-50", {4, 1}, {{{0, 0}, {0, 0}}, {{1, 0}, {1, 0}}, {{2, 0}, {3, 0}}}},
    };
    const auto& catalog = Layout::factoryCatalog();
    ASSERT_EQ(catalog.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < catalog.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.id);
        const Layout& layout = catalog[i];
        EXPECT_EQ(layout.id, QLatin1String(c.id));
        EXPECT_EQ(layout.nameKey, QStringLiteral("snap.layout.") + QLatin1String(c.id));
        EXPECT_TRUE(layout.isFactory);
        EXPECT_EQ(layout.grid, c.grid);
        ASSERT_EQ(layout.zones.size(), qsizetype(c.cells.size()));
        for (size_t z = 0; z < c.cells.size(); ++z)
            EXPECT_EQ(layout.zones[qsizetype(z)], c.grid.zone(c.cells[z].first, c.cells[z].second)) << "zone " << z;
    }
    EXPECT_EQ(&Layout::factoryCatalog(), &catalog);
}

TEST(LayoutTest, DefaultEnabledLayoutsAreInTheCatalogue)
{
    EXPECT_EQ(Layout::defaultEnabledIDs(), (QStringList{"half-h", "70-30-left", "half-left-two-right",
                                                        "half-top-two-bottom", "thirds", "quadrants"}));
    for (const QString& id : Layout::defaultEnabledIDs()) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(catalogLayout(id.toLatin1().constData()).id, id);
    }
}

TEST(LayoutTest, EveryBuiltInNameIsInBothStringsTables)
{
    for (const Layout& layout : Layout::factoryCatalog()) {
        for (const char* language : {"pt-BR", "en"}) {
            SCOPED_TRACE(layout.nameKey.toStdString() + " " + language);
            EXPECT_NE(L::string(layout.nameKey, QString::fromLatin1(language)), layout.nameKey);
        }
    }
}

TEST(LayoutTest, StoredFormWritesKeysInOrder)
{
    EXPECT_EQ(json::encodeBytes(catalogLayout("half-h")),
              QByteArray(R"({"id":"half-h","nameKey":"snap.layout.half-h","grid":{"columns":2,"rows":1},)"
                         R"("zones":[{"x":0,"y":0,"width":0.5,"height":1},{"x":0.5,"y":0,"width":0.5,"height":1}],)"
                         R"("isFactory":true})"));
}

TEST(LayoutTest, EveryCatalogueLayoutRoundTripsAndConvertsBack)
{
    for (const Layout& layout : Layout::factoryCatalog()) {
        SCOPED_TRACE(layout.id.toStdString());
        const QByteArray bytes = json::encodeBytes(layout);
        EXPECT_EQ(json::decodeBytes<Layout>(bytes), layout);
        const auto state = EditorState::from(layout);
        ASSERT_TRUE(state);
        const auto built = state->build(layout.id, layout.nameKey);
        ASSERT_TRUE(built);
        EXPECT_EQ(built->zones, layout.zones);
        EXPECT_EQ(built->grid, layout.grid);
        EXPECT_FALSE(built->isFactory);
    }
}

TEST(LayoutTest, DecodingFailsForTheWholeLayout)
{
    const QJsonObject good = json::parse(json::encodeBytes(catalogLayout("thirds")))->toObject();
    ASSERT_FALSE(good.isEmpty());
    struct Case {
        const char* name;
        const char* key;
        QJsonValue value;  // Undefined removes the key
    };
    const Case cases[] = {
        {"isFactory missing", "isFactory", QJsonValue(QJsonValue::Undefined)},
        {"isFactory as a number", "isFactory", 1},
        {"columns 2.5", "grid", QJsonObject{{"columns", 2.5}, {"rows", 1}}},
        {"grid missing", "grid", QJsonValue(QJsonValue::Undefined)},
        {"id as a number", "id", 7},
        {"nameKey missing", "nameKey", QJsonValue(QJsonValue::Undefined)},
        {"a zone without height", "zones", QJsonArray{QJsonObject{{"x", 0}, {"y", 0}, {"width", 1}}}},
        {"zones as an object", "zones", QJsonObject{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject broken = good;
        if (c.value.isUndefined())
            broken.remove(QLatin1String(c.key));
        else
            broken.insert(QLatin1String(c.key), c.value);
        EXPECT_FALSE(json::decodeBytes<Layout>(json::toBytes(broken)));
    }
    EXPECT_TRUE(json::decodeBytes<Layout>(json::toBytes(good)));
}

TEST(LayoutTest, EqualityCoversEveryMember)
{
    Layout custom = catalogLayout("quadrants");
    EXPECT_EQ(custom, catalogLayout("quadrants"));
    custom.isFactory = false;
    EXPECT_NE(custom, catalogLayout("quadrants"));
    Layout reordered = catalogLayout("quadrants");
    std::swap(reordered.zones[0], reordered.zones[1]);
    EXPECT_NE(reordered, catalogLayout("quadrants"));
}
