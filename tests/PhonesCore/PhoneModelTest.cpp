#include <limits>

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

#include "PhonesCore/DeviceIdentity.h"
#include "PhonesCore/PhoneCapabilities.h"
#include "PhonesCore/PhoneKind.h"
#include "PhonesCore/PhoneObject.h"
#include "PhonesCore/PhoneOperation.h"
#include "PhonesCore/PhonePath.h"

namespace qv::phonescore {
namespace {

PhonePath modelPath(std::initializer_list<const char*> parts)
{
    QStringList components;
    for (const char* p : parts)
        components.append(QString::fromUtf8(p));
    return PhonePath(components);
}

QJsonValue modelJson(const char* text)
{
    auto parsed = json::parse(QByteArray(text));
    EXPECT_TRUE(parsed) << text;
    return parsed ? *parsed : QJsonValue();
}

// ---- PhoneKind

TEST(PhoneKindTest, ComesOnlyFromItsExactRawString)
{
    struct Case {
        const char* raw;
        std::optional<PhoneKind> kind;
    };
    const Case cases[] = {
        {"android", PhoneKind::android}, {"iPhone", PhoneKind::iPhone}, {"Android", std::nullopt},
        {"iphone", std::nullopt},        {"IPHONE", std::nullopt},      {"", std::nullopt},
        {"android ", std::nullopt},      {"ios", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(enumFromString<PhoneKind>(QString::fromUtf8(c.raw)), c.kind) << c.raw;
    EXPECT_EQ((allCases<PhoneKind>()), (std::array{PhoneKind::android, PhoneKind::iPhone}));
    EXPECT_EQ(json::encode(PhoneKind::iPhone), QJsonValue(u"iPhone"_qs));
    EXPECT_FALSE(json::decode<PhoneKind>(QJsonValue(u"Android"_qs)));
    EXPECT_EQ(qHash(PhoneKind::iPhone, 7), qHash(u"iPhone"_qs, 7));
}

// ---- DeviceIdentity

TEST(DeviceIdentityTest, CodesItsThreeKeysAndComesBack)
{
    const DeviceIdentity identity{u"R58N-ção\n1"_qs, u"Pixel 7 do João"_qs, PhoneKind::iPhone};
    const QJsonObject coded = identity.toJson();
    EXPECT_EQ(coded,
              (QJsonObject{
                  {u"serial"_qs, u"R58N-ção\n1"_qs}, {u"name"_qs, u"Pixel 7 do João"_qs}, {u"kind"_qs, u"iPhone"_qs}}));
    EXPECT_EQ(DeviceIdentity::fromJson(coded), identity);
    EXPECT_EQ(json::decodeBytes<DeviceIdentity>(json::encodeBytes(identity)), identity);
}

TEST(DeviceIdentityTest, BadInputFailsToDecodeWithAReason)
{
    const char* cases[] = {
        R"({"serial":"S","name":"N","kind":"Android"})",
        R"({"serial":"S","name":"N","kind":"iphone"})",
        R"({"serial":"S","name":"N","kind":""})",
        R"({"serial":"S","name":"N","kind":1})",
        R"({"serial":"S","name":"N","kind":null})",
        R"({"serial":"S","name":"N"})",
        R"({"serial":"S","kind":"android"})",
        R"({"name":"N","kind":"android"})",
        R"({"serial":7,"name":"N","kind":"android"})",
        R"({"serial":"S","name":["N"],"kind":"android"})",
        R"(["S","N","android"])",
        R"("android")",
        R"(null)",
        R"(42)",
    };
    for (const char* text : cases) {
        const auto decoded = DeviceIdentity::fromJson(modelJson(text));
        ASSERT_FALSE(decoded) << text;
        EXPECT_FALSE(decoded.error().description.isEmpty()) << text;
    }
    const auto unknownKind = DeviceIdentity::fromJson(modelJson(R"({"serial":"S","name":"N","kind":"Android"})"));
    EXPECT_EQ(unknownKind.error().description, u"'kind': valor desconhecido 'Android'"_qs);
}

TEST(DeviceIdentityTest, EqualityAndHashTakeEveryField)
{
    const DeviceIdentity a{u"S1"_qs, u"Phone"_qs, PhoneKind::android};
    const DeviceIdentity cases[] = {
        {u"S2"_qs, u"Phone"_qs, PhoneKind::android},
        {u"S1"_qs, u"phone"_qs, PhoneKind::android},
        {u"S1"_qs, u"Phone"_qs, PhoneKind::iPhone},
    };
    for (const DeviceIdentity& b : cases)
        EXPECT_NE(a, b) << qPrintable(b.serial + b.name);
    EXPECT_EQ(qHash(a, 3), qHashMulti(3, u"S1"_qs, u"Phone"_qs, u"android"_qs));
    QSet<DeviceIdentity> set{a, a, cases[0]};
    EXPECT_EQ(set.size(), 2);
}

// ---- PhonePath

TEST(PhonePathTest, ParentAndNameByDepth)
{
    struct Case {
        PhonePath path;
        std::optional<PhonePath> parent;
        std::optional<QString> name;
    };
    const Case cases[] = {
        {PhonePath::root(), std::nullopt, std::nullopt},
        {modelPath({"DCIM"}), PhonePath::root(), u"DCIM"_qs},
        {modelPath({"DCIM", "Camera", "IMG_0001.JPG"}), modelPath({"DCIM", "Camera"}), u"IMG_0001.JPG"_qs},
        {modelPath({"a", ""}), modelPath({"a"}), u""_qs},
        {modelPath({"a/b"}), PhonePath::root(), u"a/b"_qs},
        {modelPath({"fotos\nnovas", "Ωmega"}), modelPath({"fotos\nnovas"}), u"Ωmega"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.path.components().join(u'|')));
        EXPECT_EQ(c.path.isRoot(), c.path.depth() == 0);
        EXPECT_EQ(c.path.parent(), c.parent);
        EXPECT_EQ(c.path.name(), c.name);
    }
    EXPECT_TRUE(PhonePath().isRoot());
    EXPECT_EQ(&PhonePath::root(), &PhonePath::root());
}

TEST(PhonePathTest, AppendingAddsExactlyOneComponentUnchecked)
{
    const PhonePath base = modelPath({"DCIM"});
    const QString cases[] = {u""_qs, u"a/b"_qs, u"."_qs, u".."_qs, u"linha\nnova"_qs, QString(300, u'x')};
    for (const QString& component : cases) {
        const PhonePath p = base.appending(component);
        EXPECT_EQ(p.depth(), 2);
        EXPECT_EQ(p.components().last(), component);
        EXPECT_EQ(p.parent(), base);
    }
    EXPECT_EQ(PhonePath::root().appending(u"x"_qs), modelPath({"x"}));
}

TEST(PhonePathTest, NormalizationFormsMeetInOneEntry)
{
    const QString composed = u"Caf\u00e9"_qs;
    const QString decomposed = u"Cafe\u0301"_qs;
    ASSERT_NE(composed, decomposed);
    const PhonePath a = PhonePath({u"Fotos"_qs, composed});
    const PhonePath b = PhonePath({u"Fotos"_qs, decomposed});
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a, 11), qHash(b, 11));
    EXPECT_EQ(b.components().last(), decomposed) << "components stay as given";
    QHash<PhonePath, int> table;
    table.insert(a, 1);
    EXPECT_EQ(table.value(b), 1);
    table.insert(b, 2);
    EXPECT_EQ(table.size(), 1);
    // Letter case and compatibility forms are other names.
    EXPECT_NE(a, PhonePath({u"fotos"_qs, composed}));
    EXPECT_NE(PhonePath({u"\uFB01"_qs}), PhonePath({u"fi"_qs}));
    // Depth counts: (a, b) and (a b) differ, and so do (a) and (a, "").
    EXPECT_NE(modelPath({"a", "b"}), modelPath({"a b"}));
    EXPECT_NE(modelPath({"a"}), modelPath({"a", ""}));
    EXPECT_NE(qHash(modelPath({"a"}), 0), qHash(modelPath({"a", ""}), 0));
}

// Two objects a folder lists under one name (alike, or alike once normalized) are two paths once the phone's handle
// marks one of them; the mark goes along with everything below it.
TEST(PhonePathTest, AHandleTellsApartObjectsOfOneName)
{
    const PhonePath folder = modelPath({"Interno", "DCIM"});
    const PhonePath plain = folder.appending(u"caf\u00e9.txt"_qs);
    const PhonePath marked = folder.appending(u"cafe\u0301.txt"_qs, 7);
    EXPECT_NE(plain, marked);
    EXPECT_NE(marked, folder.appending(u"cafe\u0301.txt"_qs, 8));
    EXPECT_EQ(marked, folder.appending(u"caf\u00e9.txt"_qs, 7));
    EXPECT_EQ(marked.handle(), 7u);
    EXPECT_EQ(plain.handle(), 0u);
    EXPECT_EQ(marked.name(), u"cafe\u0301.txt"_qs);
    EXPECT_EQ(marked.parent(), folder);
    EXPECT_EQ(qHash(marked.parent().value(), 3), qHash(folder, 3)) << "a parent without marks hashes as one";
    EXPECT_EQ(folder.appending(u"x"_qs, 0), folder.appending(u"x"_qs));
    QSet<PhonePath> set{plain, marked, folder.appending(u"cafe\u0301.txt"_qs)};
    EXPECT_EQ(set.size(), 2);
    EXPECT_TRUE(plain < marked || marked < plain);

    // Below a marked folder: descendants of it alone, carried along when it moves.
    const PhonePath twinFolder = folder.appending(u"Fotos"_qs, 9);
    const PhonePath inside = twinFolder.appending(u"a.jpg"_qs);
    EXPECT_TRUE(inside.isDescendant(twinFolder));
    EXPECT_FALSE(inside.isDescendant(folder.appending(u"Fotos"_qs)));
    EXPECT_EQ(inside.parent(), twinFolder);
    EXPECT_LT(twinFolder, inside);
    const PhonePath moved = inside.replacingPrefix(twinFolder, modelPath({"Cart\u00e3o", "Fotos"}));
    EXPECT_EQ(moved, modelPath({"Cart\u00e3o", "Fotos", "a.jpg"}));
    EXPECT_EQ(moved.handle(1), 0u);
    const PhonePath into = modelPath({"x", "y"}).replacingPrefix(modelPath({"x"}), twinFolder);
    EXPECT_EQ(into, twinFolder.appending(u"y"_qs));
    EXPECT_EQ(inside.replacingPrefix(folder.appending(u"Fotos"_qs), modelPath({"z"})), inside)
        << "the plain folder's move leaves its marked twin's contents";
}

TEST(PhonePathTest, DescendantsByWholeComponents)
{
    struct Case {
        PhonePath path;
        PhonePath ancestor;
        bool descendant;
    };
    const Case cases[] = {
        {modelPath({"a"}), modelPath({"a"}), false},
        {PhonePath::root(), PhonePath::root(), false},
        {modelPath({"a"}), PhonePath::root(), true},
        {modelPath({"a", "b", "c"}), PhonePath::root(), true},
        {PhonePath::root(), modelPath({"a"}), false},
        {modelPath({"a", "bc"}), modelPath({"a", "b"}), false},
        {modelPath({"a", "b", "c"}), modelPath({"a", "b"}), true},
        {modelPath({"a", "b"}), modelPath({"a", "b", "c"}), false},
        {modelPath({"x", "b"}), modelPath({"a"}), false},
        {PhonePath({u"Cafe\u0301"_qs, u"x"_qs}), PhonePath({u"Caf\u00e9"_qs}), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.path.isDescendant(c.ancestor), c.descendant)
            << qPrintable(c.path.components().join(u'|') + u" under " + c.ancestor.components().join(u'|'));
}

TEST(PhonePathTest, PrefixRewritingByWholeComponents)
{
    struct Case {
        PhonePath path;
        PhonePath oldPrefix;
        PhonePath newPrefix;
        PhonePath expected;
    };
    const PhonePath p = modelPath({"a", "b", "c"});
    const Case cases[] = {
        {p, p, modelPath({"q"}), modelPath({"q"})},
        {p, PhonePath::root(), modelPath({"x"}), modelPath({"x", "a", "b", "c"})},
        {PhonePath::root(), PhonePath::root(), modelPath({"x"}), modelPath({"x"})},
        {p, modelPath({"a", "b"}), modelPath({"z"}), modelPath({"z", "c"})},
        {p, modelPath({"a", "b"}), PhonePath::root(), modelPath({"c"})},
        {p, modelPath({"a", "b", "c", "d"}), modelPath({"z"}), p},
        {p, modelPath({"a", "x"}), modelPath({"z"}), p},
        {modelPath({"a", "bc"}), modelPath({"a", "b"}), modelPath({"x"}), modelPath({"a", "bc"})},
        {modelPath({"Cam"}), modelPath({"Camera"}), modelPath({"x"}), modelPath({"Cam"})},
        {PhonePath({u"Cafe\u0301"_qs, u"y"_qs}), PhonePath({u"Caf\u00e9"_qs}), modelPath({"Bar"}),
         modelPath({"Bar", "y"})},
    };
    for (const Case& c : cases) {
        const PhonePath rewritten = c.path.replacingPrefix(c.oldPrefix, c.newPrefix);
        EXPECT_EQ(rewritten.components(), c.expected.components())
            << qPrintable(c.path.components().join(u'|') + u" from " + c.oldPrefix.components().join(u'|'));
    }
}

TEST(PhonePathTest, TextFormTellsOnlyTheDepth)
{
    EXPECT_EQ(PhonePath::root().description(), u"PhonePath(0 níveis)"_qs);
    EXPECT_EQ(modelPath({"segredo", "diário.txt"}).description(), u"PhonePath(2 níveis)"_qs);
    QString logged;
    QDebug(&logged).nospace() << modelPath({"segredo"});
    EXPECT_EQ(logged, u"PhonePath(1 níveis)"_qs);
}

TEST(PhonePathTest, CodedFormKeepsComponentsAsGiven)
{
    struct Case {
        PhonePath path;
        const char* text;
    };
    const Case cases[] = {
        {PhonePath::root(), R"({"components":[]})"},
        {modelPath({"DCIM", "a/b", ""}), R"({"components":["DCIM","a/b",""]})"},
        {PhonePath({u"Cafe\u0301"_qs}), "{\"components\":[\"Cafe\xcc\x81\"]}"},
        {PhonePath({u"l\ninha"_qs}), R"({"components":["l\ninha"]})"},
        {modelPath({"a"}).appending(u"b"_qs, 4294967295u).appending(u"c"_qs),
         R"({"components":["a","b","c"],"handles":[0,4294967295,0]})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(json::encodeBytes(c.path), QByteArray(c.text));
        const auto back = json::decodeBytes<PhonePath>(QByteArray(c.text));
        ASSERT_TRUE(back) << c.text;
        EXPECT_EQ(back->components(), c.path.components()) << c.text;
        EXPECT_EQ(*back, c.path) << c.text;
    }
    // Handles that mark nothing are no marks.
    EXPECT_EQ(*json::decodeBytes<PhonePath>(R"({"components":["a"],"handles":[0]})"), modelPath({"a"}));
    EXPECT_TRUE(json::decodeBytes<PhonePath>(R"({"components":[]})")->isRoot());
}

TEST(PhonePathTest, BadCodedFormsFailWithAReason)
{
    struct Case {
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {R"({"components":["a",1]})", "'components': item 1: esperava texto, encontrou número"},
        {R"({"components":[null]})", "'components': item 0: esperava texto, encontrou nulo"},
        {R"({"components":[["a"]]})", "'components': item 0: esperava texto, encontrou lista"},
        {R"({"components":"a/b"})", "'components': esperava lista, encontrou texto"},
        {R"({"components":null})", "'components': esperava lista, encontrou nulo"},
        {R"({})", nullptr},
        {R"({"components":["a","b"],"handles":[1]})", nullptr},
        {R"({"components":["a"],"handles":[-1]})", nullptr},
        {R"({"components":["a"],"handles":[4294967296]})", nullptr},
        {R"({"components":["a"],"handles":[1.5]})", nullptr},
        {R"({"components":["a"],"handles":["1"]})", nullptr},
        {R"({"components":["a"],"handles":7})", nullptr},
        {R"(["a","b"])", nullptr},
        {R"("a/b")", nullptr},
        {R"(null)", nullptr},
        {R"(3)", nullptr},
    };
    for (const Case& c : cases) {
        const auto decoded = json::decodeBytes<PhonePath>(QByteArray(c.text));
        ASSERT_FALSE(decoded) << c.text;
        EXPECT_FALSE(decoded.error().description.isEmpty());
        if (c.reason) {
            EXPECT_EQ(decoded.error().description, QString::fromUtf8(c.reason)) << c.text;
        }
    }
}

// ---- PhoneObject

TEST(PhoneObjectTest, EqualityTakesEveryFieldAndAbsence)
{
    const auto when = WallClock::time_point(std::chrono::seconds(1'700'000'000));
    const PhoneObject a{modelPath({"f"}), false, std::numeric_limits<qint64>::max(), when, std::nullopt};
    PhoneObject b = a;
    EXPECT_EQ(a, b);
    const auto changed = [&a](auto change) {
        PhoneObject c = a;
        change(c);
        return c;
    };
    EXPECT_NE(a, changed([](PhoneObject& o) { o.path = modelPath({"g"}); }));
    EXPECT_NE(a, changed([](PhoneObject& o) { o.isFolder = true; }));
    EXPECT_NE(a, changed([](PhoneObject& o) { o.size = std::nullopt; }));
    EXPECT_NE(a, changed([](PhoneObject& o) { o.size = std::numeric_limits<qint64>::min(); }));
    EXPECT_NE(a, changed([](PhoneObject& o) { o.modified = std::nullopt; }));
    EXPECT_NE(a, changed([&when](PhoneObject& o) { o.created = when; }));
    EXPECT_NE(a, changed([](PhoneObject& o) { o.modified = WallClock::time_point::min(); }));
}

// ---- PhoneCapabilities and PhoneOperation

TEST(PhoneCapabilitiesTest, FamilySets)
{
    EXPECT_EQ(PhoneCapabilities::of(PhoneKind::android).rawValue(), 127u);
    EXPECT_EQ(PhoneCapabilities::of(PhoneKind::iPhone).rawValue(), 3u);
    EXPECT_EQ(PhoneCapabilities::of(PhoneKind::iPhone),
              (PhoneCapabilities{PhoneCapabilities::list, PhoneCapabilities::download}));
    EXPECT_EQ(PhoneCapabilities::android,
              (PhoneCapabilities{PhoneCapabilities::list, PhoneCapabilities::download, PhoneCapabilities::upload,
                                 PhoneCapabilities::delete_, PhoneCapabilities::rename, PhoneCapabilities::move,
                                 PhoneCapabilities::createFolder}));
    for (const PhoneOperation op : allCases<PhoneOperation>()) {
        EXPECT_TRUE(PhoneCapabilities::android.contains(required(op))) << rawString(op).toStdString();
        const bool readOnly = op == PhoneOperation::list || op == PhoneOperation::download;
        EXPECT_EQ(PhoneCapabilities::iPhone.contains(required(op)), readOnly) << rawString(op).toStdString();
    }
}

TEST(PhoneCapabilitiesTest, SetAlgebraOnTheWholeRawValue)
{
    using C = PhoneCapabilities;
    const C ld = C::iPhone;
    const C ur{C::upload, C::rename};
    struct Case {
        const char* what;
        quint64 got;
        quint64 expected;
    };
    const Case cases[] = {
        {"union", (ld | ur).rawValue(), 0x17},
        {"intersection", (ld & C::android).rawValue(), 3},
        {"disjoint intersection", (ld & ur).rawValue(), 0},
        {"symmetric difference", (ld ^ C{C::download, C::move}).rawValue(), 0x21},
        {"subtraction", (C::android - ld).rawValue(), 0x7C},
        {"empty list", C{}.rawValue(), 0},
        {"members list", C{C::createFolder, C::delete_, C::createFolder}.rawValue(), 0x48},
        {"unnamed high bit kept", (C(quint64(1) << 63) | C::list).rawValue(), (quint64(1) << 63) | 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;

    C set;
    EXPECT_TRUE(set.isEmpty());
    set.insert(C::move);
    set.insert(C::move);
    EXPECT_EQ(set, C::move);
    set.remove(C::list);
    EXPECT_EQ(set, C::move);
    set.remove(C::move);
    EXPECT_TRUE(set.isEmpty());
    EXPECT_TRUE(ld.isSubset(C::android));
    EXPECT_FALSE(C::android.isSubset(ld));
    EXPECT_TRUE(C::android.contains(ld));
    EXPECT_TRUE(ld.isDisjoint(ur));
    EXPECT_FALSE(ld.isDisjoint(C::android));
    EXPECT_TRUE(C{}.isSubset(ld));
    EXPECT_TRUE(C{}.isDisjoint(C{}));
    EXPECT_NE(C(quint64(0x80)) | C::android, C::android) << "equality compares the whole raw value";
}

TEST(PhoneCapabilitiesTest, SignedRawValueCrossesUnchanged)
{
    const qint64 cases[] = {0, 3, 127, -1, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    for (const qint64 raw : cases) {
        const PhoneCapabilities set = PhoneCapabilities::fromSignedRawValue(raw);
        EXPECT_EQ(set.signedRawValue(), raw);
        EXPECT_EQ(json::decode<PhoneCapabilities>(set.toJson()), set) << raw;
    }
    EXPECT_EQ(PhoneCapabilities::fromSignedRawValue(-1).rawValue(), std::numeric_limits<quint64>::max());
    const QJsonValue bad[] = {QJsonValue(1.5),    QJsonValue(u"127"_qs), QJsonValue(),
                              QJsonValue(9.3e18), QJsonValue(-9.3e18),   QJsonValue(QJsonArray{1})};
    for (const QJsonValue& v : bad)
        EXPECT_FALSE(json::decode<PhoneCapabilities>(v)) << qPrintable(json::kindName(v));
}

TEST(PhoneOperationTest, EachNeedsItsOwnBit)
{
    struct Case {
        PhoneOperation op;
        const char* raw;
        quint64 bit;
    };
    const Case cases[] = {
        {PhoneOperation::list, "list", 1},
        {PhoneOperation::download, "download", 2},
        {PhoneOperation::upload, "upload", 4},
        {PhoneOperation::delete_, "delete", 8},
        {PhoneOperation::rename, "rename", 16},
        {PhoneOperation::move, "move", 32},
        {PhoneOperation::createFolder, "createFolder", 64},
    };
    ASSERT_EQ(std::size(cases), allCases<PhoneOperation>().size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(allCases<PhoneOperation>()[i], cases[i].op);
        EXPECT_EQ(required(cases[i].op).rawValue(), cases[i].bit);
        EXPECT_EQ(rawString(cases[i].op), QString::fromLatin1(cases[i].raw));
        EXPECT_EQ(enumFromString<PhoneOperation>(QString::fromLatin1(cases[i].raw)), cases[i].op);
    }
}

}  // namespace
}  // namespace qv::phonescore
