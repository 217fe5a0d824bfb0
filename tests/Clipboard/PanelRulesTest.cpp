#include <gtest/gtest.h>

#include "Clipboard/PanelFilter.h"
#include "Clipboard/PanelPlacement.h"
#include "QuorvelleCore/Foundation/L.h"

using namespace qv::clipboard;
using PanelPlacement::Anchor;
using PanelPlacement::Screen;
using qv::KeyCode;

namespace {

ClipboardItem panelText(const QString& s, std::optional<QString> source = std::nullopt)
{
    return ClipboardItem(QUuid::createUuid(), payload::Text{s}, std::nullopt, std::move(source), QDateTime(), false);
}

QStringList previews(const QList<ClipboardItem>& items)
{
    QStringList out;
    for (const ClipboardItem& i : items)
        out.append(i.rowPreview());
    return out;
}

}  // namespace

TEST(PanelFilterTest, Matching)
{
    const QList<ClipboardItem> items{
        panelText(QStringLiteral("Café com LEITE")),
        panelText(QStringLiteral("cafe")),
        panelText(QStringLiteral("Straße 5"), QStringLiteral("Mapas")),
        panelText(QStringLiteral("a  b")),
        panelText(QStringLiteral("cafe")),  // apply never drops or merges equal rows
    };
    struct Case {
        QString query;
        QStringList rows;
    };
    const QStringList all = previews(items);
    const Case cases[] = {
        {QString(), all},
        {QStringLiteral(" \n\t\u2028 "), all},
        {QStringLiteral("CAFE"), {QStringLiteral("Café com LEITE"), QStringLiteral("cafe"), QStringLiteral("cafe")}},
        {QStringLiteral("  café  "),
         {QStringLiteral("Café com LEITE"), QStringLiteral("cafe"), QStringLiteral("cafe")}},
        {QStringLiteral("com leite"), {QStringLiteral("Café com LEITE")}},
        {QStringLiteral("comleite"), {}},
        {QStringLiteral("STRASSE"), {QStringLiteral("Straße 5")}},
        {QStringLiteral("mapas"), {QStringLiteral("Straße 5")}},
        {QStringLiteral("a b"), {QStringLiteral("a b")}},  // the row was collapsed at capture
        {QStringLiteral("zzz"), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(previews(PanelFilter::apply(items, c.query)), c.rows) << c.query.toStdString();
}

TEST(PanelFilterTest, StatusKeysAndDigits)
{
    const std::pair<ItemKind, const char*> keys[] = {
        {ItemKind::text, "clipboard.panel.filtering.text"},
        {ItemKind::url, "clipboard.panel.filtering.url"},
        {ItemKind::image, "clipboard.panel.filtering.image"},
        {ItemKind::files, "clipboard.panel.filtering.files"},
        {ItemKind::oversized, "clipboard.panel.filtering.oversized"},
    };
    for (const auto& [kind, key] : keys) {
        EXPECT_EQ(PanelFilter::statusKey(kind), QString::fromLatin1(key));
        EXPECT_NE(qv::L::string(PanelFilter::statusKey(kind)), QString::fromLatin1(key)) << key;
    }

    const KeyCode row[] = {KeyCode::one, KeyCode::two,   KeyCode::three, KeyCode::four, KeyCode::five,
                           KeyCode::six, KeyCode::seven, KeyCode::eight, KeyCode::nine};
    const KeyCode pad[] = {KeyCode::keypadOne,   KeyCode::keypadTwo,   KeyCode::keypadThree,
                           KeyCode::keypadFour,  KeyCode::keypadFive,  KeyCode::keypadSix,
                           KeyCode::keypadSeven, KeyCode::keypadEight, KeyCode::keypadNine};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(PanelFilter::shortcutIndex(row[i]), i);
        EXPECT_EQ(PanelFilter::shortcutIndex(pad[i]), i);
    }
    for (KeyCode k : qv::allCases<KeyCode>()) {
        if (std::find(std::begin(row), std::end(row), k) == std::end(row)
            && std::find(std::begin(pad), std::end(pad), k) == std::end(pad)) {
            EXPECT_EQ(PanelFilter::shortcutIndex(k), std::nullopt) << qv::rawValue(k);
        }
    }
}

TEST(PanelPlacementTest, Origin)
{
    struct Case {
        QPointF topLeft;
        QSizeF size;
        std::optional<QRectF> area;
        QPointF origin;
    };
    const Case cases[] = {
        {{1900, 500}, {420, 300}, QRectF(0, 0, 1920, 1055), {1500, 200}},
        {{100, 800}, {420, 300}, QRectF(0, 0, 1920, 1055), {100, 500}},
        {{100, 2000}, {420, 300}, QRectF(0, 0, 1920, 1055), {100, 755}},
        {{-50, 100}, {420, 300}, QRectF(0, 0, 1920, 1055), {0, 0}},
        {{100, 400}, {420, 600}, QRectF(0, 0, 1920, 500), {100, 0}},       // taller: the bottom on the area's bottom
        {{300, 400}, {420, 300}, QRectF(200, 100, 300, 800), {200, 100}},  // wider: the left on the area's left
        {{1900, 500}, {420, 300}, std::nullopt, {1900, 200}},
        {{2000, 1100}, {100, 100}, QRectF(1920, 0, 1280, 1024), {2000, 924}},  // a second screen's area
    };
    for (const Case& c : cases) {
        const QPointF o = PanelPlacement::origin(c.topLeft, c.size, c.area);
        EXPECT_EQ(o.x(), c.origin.x()) << c.topLeft.x() << "," << c.topLeft.y();
        EXPECT_EQ(o.y(), c.origin.y()) << c.topLeft.x() << "," << c.topLeft.y();
    }
}

TEST(PanelPlacementTest, Anchor)
{
    const Screen left{QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1055)};
    const Screen right{QRectF(1920, 0, 1920, 1080), QRectF(1920, 40, 1920, 1040)};
    const Screen same{QRectF(0, 0, 1920, 1080), QRectF(0, 10, 1920, 1000)};
    const QSizeF panel(400, 300);
    struct Case {
        const char* name;
        QPointF near;
        std::optional<QPointF> remembered;
        QList<Screen> screens;
        Anchor anchor;
    };
    const Case cases[] = {
        {"remembered on a screen", {10, 10}, QPointF(100, 800), {left, right}, {{100, 800}, left.visibleFrame}},
        {"larger overlap wins", {10, 10}, QPointF(1800, 800), {left, right}, {{1800, 800}, right.visibleFrame}},
        {"equal overlap, earlier wins", {10, 10}, QPointF(1720, 800), {right, left}, {{1720, 800}, right.visibleFrame}},
        {"equal screens, earlier wins", {10, 10}, QPointF(100, 800), {same, left}, {{100, 800}, same.visibleFrame}},
        {"remembered off every screen",
         {2000, 500},
         QPointF(9000, 9000),
         {left, right},
         {{2000, 500}, right.visibleFrame}},
        {"touching only an edge is off", {5, 5}, QPointF(-400, 800), {left, right}, {{5, 5}, left.visibleFrame}},
        {"pointer on the shared edge", {1920, 500}, std::nullopt, {left, right}, {{1920, 500}, right.visibleFrame}},
        {"pointer on the top edge", {100, 1080}, std::nullopt, {right, left}, {{100, 1080}, right.visibleFrame}},
        {"pointer off every screen", {-5, -5}, std::nullopt, {right, left}, {{-5, -5}, right.visibleFrame}},
        {"no screens", {1, 2}, QPointF(100, 800), {}, {{1, 2}, std::nullopt}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelPlacement::anchor(c.near, c.remembered, panel, c.screens), c.anchor) << c.name;
}

TEST(PanelRulesTest, ContentSizeFollowsTheListedRows)
{
    const struct {
        qsizetype count;
        bool kindFiltered;
        double height;
    } cases[] = {
        {0, false, 118},
        {1, false, 118},
        {5, false, 262},
        {14, false, 586},
        {15, false, 600},
        {0, true, 140},
        {5, true, 284},
        {13, true, 572},
        {14, true, 600},
        {-3, false, 118},
        {qsizetype(1) << 62, true, 600},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PanelPlacement::contentSize(c.count, c.kindFiltered), QSizeF(420, c.height))
            << c.count << (c.kindFiltered ? " with a kind filter" : "");
}
