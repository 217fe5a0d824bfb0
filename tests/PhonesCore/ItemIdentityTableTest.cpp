#include <limits>

#include <QJsonDocument>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "PhonesCore/ItemIdentityTable.h"

namespace qv::phonescore {
namespace {

// "a/b/c" split at slashes, for writing paths in the tables below only.
PhonePath idPath(const char* slashed)
{
    const QString text = QString::fromUtf8(slashed);
    return text.isEmpty() ? PhonePath() : PhonePath(text.split(u'/'));
}

ItemIdentityTable idTableFrom(const char* json)
{
    auto table = ItemIdentityTable::fromJson(QJsonDocument::fromJson(QByteArray(json)).object());
    EXPECT_TRUE(table.has_value()) << json;
    return table.value_or(ItemIdentityTable());
}

TEST(ItemIdentityTableTest, AllocatesLooksUpAndKeepsTheRootOut)
{
    ItemIdentityTable table;
    EXPECT_EQ(table.identifier(idPath("DCIM")), u"o1"_qs);
    EXPECT_EQ(table.identifier(idPath("DCIM/Fotos de S\u00e3o Jo\u00e3o")), u"o2"_qs);
    EXPECT_EQ(table.identifier(idPath("DCIM")), u"o1"_qs);
    EXPECT_EQ(table.nextNumber(), 3u);
    // Composed and decomposed spellings are one path.
    EXPECT_EQ(table.identifier(PhonePath({u"DCIM"_qs, u"Fotos de Sa\u0303o Joa\u0303o"_qs})), u"o2"_qs);
    // A name with a line feed and a lone surrogate (a local non-UTF-8 byte) is just another component.
    EXPECT_EQ(table.identifier(PhonePath({u"linha\nnova"_qs, QString(QChar(0xDC80))})), u"o3"_qs);

    const ItemIdentityTable before = table;
    EXPECT_EQ(table.identifier(PhonePath::root()), ItemIdentityTable::rootIdentifier);
    EXPECT_EQ(table, before);
    EXPECT_EQ(ItemIdentityTable::rootIdentifier.size(), 41);
    EXPECT_EQ(ItemIdentityTable().path(ItemIdentityTable::rootIdentifier), PhonePath::root());
    EXPECT_EQ(table.path(u"o2"_qs), idPath("DCIM/Fotos de S\u00e3o Jo\u00e3o"));
    EXPECT_EQ(table.path(u"o99"_qs), std::nullopt);
    EXPECT_EQ(table.path(u"O1"_qs), std::nullopt);
}

// Subtrees move by whole components: a sibling whose name only starts alike stays put.
TEST(ItemIdentityTableTest, MovesSubtreesByWholeComponents)
{
    ItemIdentityTable table;
    const QString folder = *table.identifier(idPath("DCIM/100APPLE"));
    const QString photo = *table.identifier(idPath("DCIM/100APPLE/IMG_0001.JPG"));
    const QString sibling = *table.identifier(idPath("DCIM/100APPLE2"));
    table.move(idPath("DCIM/100APPLE"), idPath("DCIM/Viagem"));
    EXPECT_EQ(table.path(folder), idPath("DCIM/Viagem"));
    EXPECT_EQ(table.path(photo), idPath("DCIM/Viagem/IMG_0001.JPG"));
    EXPECT_EQ(table.path(sibling), idPath("DCIM/100APPLE2"));
    EXPECT_EQ(table.identifier(idPath("DCIM/Viagem/IMG_0001.JPG")), photo);
    EXPECT_EQ(table.nextNumber(), 4u);

    // A folder without an entry of its own still carries the known items below it; nothing new is made.
    table.move(idPath("DCIM"), idPath("Camera"));
    EXPECT_EQ(table.path(photo), idPath("Camera/Viagem/IMG_0001.JPG"));
    EXPECT_EQ(table.path(sibling), idPath("Camera/100APPLE2"));
    EXPECT_EQ(table.count(), 3);

    // A path without entries, and none below it, changes nothing.
    const ItemIdentityTable before = table;
    table.move(idPath("Nada"), idPath("Outro"));
    table.forget(idPath("Nada"));
    EXPECT_EQ(table, before);
}

// A move onto a path another identifier holds forgets that identifier: no two identifiers name one item.
TEST(ItemIdentityTableTest, AMoveOntoAHeldPathForgetsItsHolder)
{
    ItemIdentityTable table;
    const QString moved = *table.identifier(idPath("a.jpg"));
    const QString held = *table.identifier(idPath("b.jpg"));
    const QString heldChild = *table.identifier(idPath("pasta/x"));
    const QString movedFolder = *table.identifier(idPath("outra"));
    const QString movedChild = *table.identifier(idPath("outra/x"));
    table.move(idPath("a.jpg"), idPath("b.jpg"));
    EXPECT_EQ(table.path(moved), idPath("b.jpg"));
    EXPECT_EQ(table.path(held), std::nullopt);
    EXPECT_EQ(table.identifier(idPath("b.jpg")), moved);
    // A folder moved onto another: the replaced items below it go as well.
    table.move(idPath("outra"), idPath("pasta"));
    EXPECT_EQ(table.path(movedChild), idPath("pasta/x"));
    EXPECT_EQ(table.path(heldChild), std::nullopt);
    EXPECT_EQ(table.path(movedFolder), idPath("pasta"));
    EXPECT_EQ(table.count(), 3);
    // Within its own subtree (a folder moved one level down under a name it already holds) nothing is lost.
    ItemIdentityTable nested;
    const QString top = *nested.identifier(idPath("a"));
    const QString inner = *nested.identifier(idPath("a/a"));
    nested.move(idPath("a"), idPath("a/a"));
    EXPECT_EQ(nested.path(top), idPath("a/a"));
    EXPECT_EQ(nested.path(inner), idPath("a/a/a"));
}

// Forgetting drops a subtree; the counter only grows.
TEST(ItemIdentityTableTest, ForgetKeepsTheCounterGrowing)
{
    ItemIdentityTable table;
    (void)table.identifier(idPath("DCIM"));
    (void)table.identifier(idPath("DCIM/a"));
    const QString other = *table.identifier(idPath("DCIM2"));
    table.forget(idPath("DCIM"));
    EXPECT_EQ(table.count(), 1);
    EXPECT_EQ(table.path(other), idPath("DCIM2"));
    EXPECT_EQ(table.identifier(idPath("DCIM")), u"o4"_qs);
    // The root as the first argument covers every entry.
    table.forget(PhonePath::root());
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(table.nextNumber(), 5u);
}

TEST(ItemIdentityTableTest, TheCodedFormRoundTrips)
{
    ItemIdentityTable table;
    (void)table.identifier(idPath("DCIM/100APPLE"));
    (void)table.identifier(PhonePath({u"linha\nnova"_qs, u"\u00e1"_qs}));
    (void)table.identifier(idPath("x"));
    table.forget(idPath("x"));
    const QJsonObject coded = table.toJson();
    EXPECT_EQ(coded.keys(), (QStringList{u"nextNumber"_qs, u"pathByID"_qs}));
    const auto back = ItemIdentityTable::fromJson(coded);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, table);
    EXPECT_EQ(back->nextNumber(), 4u);
}

// Whole failures: a missing key, a wrong type, a path that does not decode.
TEST(ItemIdentityTableTest, DecodingFailsAsAWhole)
{
    const char* cases[] = {
        R"({"pathByID":{}})",
        R"({"nextNumber":1})",
        R"({"nextNumber":"1","pathByID":{}})",
        R"({"nextNumber":-1,"pathByID":{}})",
        R"({"nextNumber":1.5,"pathByID":{}})",
        R"({"nextNumber":1,"pathByID":[]})",
        R"({"nextNumber":1,"pathByID":{"o1":{"parts":["a"]}}})",
        R"({"nextNumber":1,"pathByID":{"o1":{"components":[1]}}})",
        R"([])",
    };
    for (const char* json : cases) {
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json));
        const QJsonValue value = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
        EXPECT_FALSE(ItemIdentityTable::fromJson(value).has_value()) << json;
    }
}

// A damaged table hands out only new identifiers: malformed ones, root entries and second identifiers of a path
// are dropped, and the counter rises above every number the file names. Each kind of repair is logged once.
TEST(ItemIdentityTableTest, ADamagedTableIsRepairedAsItIsRead)
{
    qv::test::LogCapture capture;
    ItemIdentityTable table = idTableFrom(R"({"nextNumber":2,"pathByID":{
        "o1":{"components":["DCIM"]},
        "o9":{"components":["A"]},
        "o4":{"components":["A"]},
        "o007":{"components":["B"]},
        "x12":{"components":["C"]},
        "o":{"components":["D"]},
        "o18446744073709551616":{"components":["E"]},
        "o3":{"components":[]},
        "o5":{"components":[]}}})");
    EXPECT_EQ(capture.messages(u"app.quorvelle.phones"_qs),
              (QStringList{u"tabela de identificadores: próximo número 2 elevado para 10"_qs,
                           u"tabela de identificadores: 4 identificadores malformados descartados"_qs,
                           u"tabela de identificadores: 2 entradas da raiz descartadas"_qs,
                           u"tabela de identificadores: 1 identificadores repetidos de um caminho descartados"_qs}));
    EXPECT_EQ(table.count(), 2);
    EXPECT_EQ(table.identifier(idPath("A")), u"o4"_qs);
    EXPECT_EQ(table.path(u"o9"_qs), std::nullopt);
    EXPECT_EQ(table.identifier(idPath("B")), u"o10"_qs);
    EXPECT_EQ(table.nextNumber(), 11u);
}

// The counter at the edge of what the coded form holds: the last identifier is handed out, then none.
TEST(ItemIdentityTableTest, TheCounterStopsInOrder)
{
    const qint64 last = std::numeric_limits<qint64>::max();
    ItemIdentityTable table = idTableFrom(
        QByteArray(R"({"nextNumber":)" + QByteArray::number(last - 1) + R"(,"pathByID":{}})").constData());
    EXPECT_EQ(table.identifier(idPath("a")), u'o' + QString::number(last - 1));
    EXPECT_EQ(table.identifier(idPath("b")), std::nullopt);
    EXPECT_EQ(table.identifier(idPath("a")), u'o' + QString::number(last - 1));
    EXPECT_EQ(table.nextNumber(), quint64(last));
    const auto back = ItemIdentityTable::fromJson(table.toJson());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, table);
    // A counter beyond what the table hands out is held at its end.
    ItemIdentityTable huge = idTableFrom(R"({"nextNumber":9223372036854775808,"pathByID":{}})");
    EXPECT_EQ(huge.identifier(idPath("a")), std::nullopt);
    EXPECT_EQ(huge.nextNumber(), quint64(last));
    // Past what 64 bits hold, the counter does not decode at all.
    EXPECT_FALSE(ItemIdentityTable::fromJson(
                     QJsonDocument::fromJson(R"({"nextNumber":18446744073709551616,"pathByID":{}})").object())
                     .has_value());
    EXPECT_EQ(ItemIdentityTable::numberOf(u"o9223372036854775806"), quint64(last - 1));
    EXPECT_EQ(ItemIdentityTable::numberOf(u"o9223372036854775807"), std::nullopt);
    EXPECT_EQ(ItemIdentityTable::numberOf(u"o0"), std::nullopt);
    EXPECT_EQ(ItemIdentityTable::numberOf(u"o1\n"), std::nullopt);
    EXPECT_EQ(ItemIdentityTable::numberOf(u"o\u0661"), std::nullopt);
}

}  // namespace
}  // namespace qv::phonescore
