#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <QCborArray>
#include <QCborValue>

#include "PhonesXPC/ErrorRecord.h"
#include "PhonesXPC/PhoneErrorCode.h"
#include "PhonesXPC/PhoneItemDTO.h"
#include "PhonesXPC/PhonesXPCInterface.h"

namespace qv::phonesxpc {
namespace {

namespace PXI = PhonesXPCInterface;
using std::chrono::duration_cast;
using WallTime = qv::WallClock::time_point;

constexpr qint64 kInt64Max = std::numeric_limits<qint64>::max();
constexpr qint64 kInt64Min = std::numeric_limits<qint64>::min();

WallTime referenceTime(double seconds)
{
    return qv::fromReferenceSeconds(seconds).value();
}

PhoneItemDTO recordFile(std::optional<qint64> size = std::nullopt, std::optional<WallTime> modified = std::nullopt,
                        std::optional<WallTime> created = std::nullopt, qint64 capabilities = 2 | 8)
{
    return PhoneItemDTO(QStringLiteral("o12"), QStringLiteral("o3"), QStringLiteral("IMG_0001.HEIC"), false, size,
                        modified, created, capabilities);
}

QCborMap recordMap(std::initializer_list<std::pair<const char*, QCborValue>> entries)
{
    QCborMap map;
    for (const auto& [key, value] : entries)
        map.insert(QString::fromLatin1(key), value);
    return map;
}

QList<QCborValue> recordKeys(const QCborMap& map)
{
    return map.keys();
}

QList<QCborValue> keyList(std::initializer_list<const char*> keys)
{
    QList<QCborValue> list;
    for (const char* key : keys)
        list.append(QString::fromLatin1(key));
    return list;
}

// Every field survives the wire, and only present optional fields are written, in the contract's key order.
TEST(PhoneItemDTOTest, roundTripsWithAndWithoutTheOptionalFields)
{
    const WallTime early = referenceTime(-978307200.0);  // the Unix epoch
    const WallTime late = referenceTime(1.5e9 + 0.5);
    const struct {
        const char* name;
        PhoneItemDTO record;
        QList<QCborValue> keys;
    } cases[] = {
        {"none of the optional fields", recordFile(), keyList({"id", "parentID", "name", "isFolder", "capabilities"})},
        {"a present 0 size", recordFile(0), keyList({"id", "parentID", "name", "isFolder", "size", "capabilities"})},
        {"the largest size", recordFile(kInt64Max),
         keyList({"id", "parentID", "name", "isFolder", "size", "capabilities"})},
        {"both dates", recordFile(5, early, late),
         keyList({"id", "parentID", "name", "isFolder", "size", "modified", "created", "capabilities"})},
        {"only created", recordFile(std::nullopt, std::nullopt, late),
         keyList({"id", "parentID", "name", "isFolder", "created", "capabilities"})},
        {"a storage folder with an empty name and every capability",
         PhoneItemDTO(QStringLiteral("o1"), PXI::rootContainerIdentifierText(), QString(), true, std::nullopt,
                      std::nullopt, std::nullopt, 127),
         keyList({"id", "parentID", "name", "isFolder", "capabilities"})},
        {"capabilities at the 64-bit edges", recordFile(1, std::nullopt, std::nullopt, kInt64Min),
         keyList({"id", "parentID", "name", "isFolder", "size", "capabilities"})},
        {"names with a line feed and non-ASCII text",
         PhoneItemDTO(QStringLiteral("o7"), QStringLiteral("o6"), QStringLiteral("Férias\n2025 ☀"), false, 3,
                      std::nullopt, std::nullopt, 0),
         keyList({"id", "parentID", "name", "isFolder", "size", "capabilities"})},
    };
    for (const auto& c : cases) {
        const QCborMap map = c.record.toCbor();
        EXPECT_EQ(recordKeys(map), c.keys) << c.name;
        if (c.record.modified()) {
            EXPECT_TRUE(map.value(QStringLiteral("modified")).isDouble()) << c.name;
        }
        if (c.record.size()) {
            EXPECT_TRUE(map.value(QStringLiteral("size")).isInteger()) << c.name;
        }
        const QByteArray bytes = map.toCborValue().toCbor();
        const auto back = PhoneItemDTO::fromCborBytes(bytes);
        ASSERT_TRUE(back.has_value()) << c.name << ": " << back.error().toStdString();
        EXPECT_EQ(*back, c.record) << c.name;
        EXPECT_EQ(back->size(), c.record.size()) << c.name;
    }
}

TEST(PhoneItemDTOTest, datesAreSecondsSinceTwoThousandOneAndOutOfRangeOnesAreAbsent)
{
    const double huge = 1e300;
    const struct {
        const char* name;
        double seconds;
        bool present;
    } cases[] = {
        {"the reference date", 0.0, true},
        {"half a second before it", -0.5, true},
        {"the Unix epoch", -978307200.0, true},
        {"year 2200", 6279897600.0, true},
        {"year 9999, past what a time point of nanoseconds holds", 252423993599.0, false},
        {"beyond what a time point holds", huge, false},
        {"far before", -huge, false},
        {"not a number", std::nan(""), false},
        {"infinite", std::numeric_limits<double>::infinity(), false},
        {"the largest double", std::numeric_limits<double>::max(), false},
    };
    for (const auto& c : cases) {
        const QCborMap map = recordMap({{"id", QStringLiteral("o1")},
                                        {"parentID", QStringLiteral("o0")},
                                        {"name", QStringLiteral("a")},
                                        {"modified", c.seconds},
                                        {"created", c.seconds}});
        const auto record = PhoneItemDTO::fromCborBytes(map.toCborValue().toCbor());
        ASSERT_TRUE(record.has_value()) << c.name << ": " << record.error().toStdString();
        EXPECT_EQ(record->modified().has_value(), c.present) << c.name;
        EXPECT_EQ(record->created().has_value(), c.present) << c.name;
        if (c.present) {
            EXPECT_DOUBLE_EQ(qv::toReferenceSeconds(*record->modified()), c.seconds) << c.name;
        }
    }
    const WallTime unixEpoch{};
    EXPECT_DOUBLE_EQ(recordFile(std::nullopt, unixEpoch).toCbor().value(QStringLiteral("modified")).toDouble(),
                     -978307200.0);
}

// Required texts missing or mistyped refuse the record and name the key; optional fields missing take their
// defaults; a present field of another type refuses the record rather than being read as something else.
TEST(PhoneItemDTOTest, decodingRules)
{
    const QCborValue past64Bits = QCborValue::fromCbor(QByteArray::fromHex("1bffffffffffffffff"));
    const QCborValue id = QStringLiteral("o1");
    const QCborValue parent = QStringLiteral("o0");
    const QCborValue name = QStringLiteral("n");
    const struct {
        const char* name;
        QCborMap map;
        const char* error;  // nullptr when it decodes
        bool isFolder;
        std::optional<qint64> size;
        qint64 capabilities;
    } cases[] = {
        {"only the required keys", recordMap({{"id", id}, {"parentID", parent}, {"name", name}}), nullptr, false,
         std::nullopt, 0},
        {"keys of no meaning are passed over",
         recordMap({{"id", id}, {"parentID", parent}, {"name", name}, {"extra", QCborArray{1}}}), nullptr, false,
         std::nullopt, 0},
        {"a present 0",
         recordMap(
             {{"id", id}, {"parentID", parent}, {"name", name}, {"size", 0}, {"isFolder", true}, {"capabilities", 64}}),
         nullptr, true, 0, 64},
        {"size at the signed 64-bit top",
         recordMap({{"id", id}, {"parentID", parent}, {"name", name}, {"size", kInt64Max}}), nullptr, false, kInt64Max,
         0},
        {"missing id", recordMap({{"parentID", parent}, {"name", name}}), "falta \"id\"", false, std::nullopt, 0},
        {"missing parentID", recordMap({{"id", id}, {"name", name}}), "falta \"parentID\"", false, std::nullopt, 0},
        {"missing name", recordMap({{"id", id}, {"parentID", parent}}), "falta \"name\"", false, std::nullopt, 0},
        {"id of another type", recordMap({{"id", 1}, {"parentID", parent}, {"name", name}}), "\"id\" não é texto",
         false, std::nullopt, 0},
        {"name as bytes", recordMap({{"id", id}, {"parentID", parent}, {"name", QByteArray("n")}}),
         "\"name\" não é texto", false, std::nullopt, 0},
        {"isFolder as an integer", recordMap({{"id", id}, {"parentID", parent}, {"name", name}, {"isFolder", 1}}),
         "\"isFolder\" não é um Bool", false, std::nullopt, 0},
        {"size as a double", recordMap({{"id", id}, {"parentID", parent}, {"name", name}, {"size", 3.0}}),
         "\"size\" não é um inteiro", false, std::nullopt, 0},
        {"size past 64 bits", recordMap({{"id", id}, {"parentID", parent}, {"name", name}, {"size", past64Bits}}),
         "\"size\" não é um inteiro", false, std::nullopt, 0},
        {"size as text", recordMap({{"id", id}, {"parentID", parent}, {"name", name}, {"size", QStringLiteral("3")}}),
         "\"size\" não é um inteiro", false, std::nullopt, 0},
        {"negative size", recordMap({{"id", id}, {"parentID", parent}, {"name", name}, {"size", -1}}),
         "\"size\" negativo", false, std::nullopt, 0},
        {"the most negative size", recordMap({{"id", id}, {"parentID", parent}, {"name", name}, {"size", kInt64Min}}),
         "\"size\" negativo", false, std::nullopt, 0},
        {"a date as an integer", recordMap({{"id", id}, {"parentID", parent}, {"name", name}, {"modified", 10}}),
         "\"modified\" não é uma data", false, std::nullopt, 0},
        {"a date as text",
         recordMap({{"id", id}, {"parentID", parent}, {"name", name}, {"created", QStringLiteral("2025-01-01")}}),
         "\"created\" não é uma data", false, std::nullopt, 0},
        {"capabilities as a double",
         recordMap({{"id", id}, {"parentID", parent}, {"name", name}, {"capabilities", 2.0}}),
         "\"capabilities\" não é um inteiro", false, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const auto record = PhoneItemDTO::fromCbor(c.map);
        if (c.error) {
            ASSERT_FALSE(record.has_value()) << c.name;
            EXPECT_TRUE(record.error().contains(QString::fromUtf8(c.error)))
                << c.name << ": " << record.error().toStdString();
            continue;
        }
        ASSERT_TRUE(record.has_value()) << c.name << ": " << record.error().toStdString();
        EXPECT_EQ(record->isFolder(), c.isFolder) << c.name;
        EXPECT_EQ(record->size(), c.size) << c.name;
        EXPECT_EQ(record->capabilitiesRawValue(), c.capabilities) << c.name;
        EXPECT_FALSE(record->modified().has_value()) << c.name;
    }
}

TEST(PhoneItemDTOTest, truncatedTrailingAndNonMapBytesAreRefused)
{
    const QByteArray whole = recordFile(42, referenceTime(1.0), referenceTime(2.0)).toCbor().toCborValue().toCbor();
    ASSERT_TRUE(PhoneItemDTO::fromCborBytes(whole).has_value());
    for (qsizetype cut = 0; cut < whole.size(); ++cut)
        EXPECT_FALSE(PhoneItemDTO::fromCborBytes(whole.left(cut)).has_value()) << cut;
    const auto trailing = PhoneItemDTO::fromCborBytes(whole + QByteArray(1, '\0'));
    ASSERT_FALSE(trailing.has_value());
    EXPECT_TRUE(trailing.error().contains(QStringLiteral("bytes depois do mapa")));
    const auto array = PhoneItemDTO::fromCborBytes(QCborValue(QCborArray{1}).toCbor());
    ASSERT_FALSE(array.has_value());
    EXPECT_TRUE(array.error().contains(QStringLiteral("não é um mapa")));
}

TEST(PhoneItemDTOTest, equalityFollowsEveryFieldAndTheHashOnlyTheIdentifier)
{
    const WallTime t1 = referenceTime(100.0);
    const WallTime t2 = referenceTime(200.0);
    const PhoneItemDTO base = recordFile(10, t1, t1);
    const struct {
        const char* name;
        PhoneItemDTO other;
    } cases[] = {
        {"created", recordFile(10, t1, t2)},
        {"created absent", recordFile(10, t1, std::nullopt)},
        {"modified", recordFile(10, t2, t1)},
        {"size absent against a size", recordFile(std::nullopt, t1, t1)},
        {"size 0 against 10", recordFile(0, t1, t1)},
        {"capabilities", recordFile(10, t1, t1, 1)},
        {"isFolder",
         PhoneItemDTO(base.id(), base.parentID(), base.name(), true, 10, t1, t1, base.capabilitiesRawValue())},
        {"name",
         PhoneItemDTO(base.id(), base.parentID(), QStringLiteral("x"), false, 10, t1, t1, base.capabilitiesRawValue())},
        {"parentID",
         PhoneItemDTO(base.id(), QStringLiteral("o4"), base.name(), false, 10, t1, t1, base.capabilitiesRawValue())},
    };
    for (const auto& c : cases) {
        EXPECT_NE(base, c.other) << c.name;
        EXPECT_EQ(qHash(base, 7), qHash(c.other, 7)) << c.name;
    }
    EXPECT_EQ(base, recordFile(10, t1, t1));
    EXPECT_EQ(recordFile(0), recordFile(0));
}

TEST(PhoneItemDTOTest, descriptionNamesAFolderOrAFile)
{
    EXPECT_EQ(recordFile().description(), QStringLiteral("PhoneItemDTO(o12, arquivo)"));
    EXPECT_EQ(PhoneItemDTO(QStringLiteral("o5"), QStringLiteral("o1"), QStringLiteral("DCIM"), true, std::nullopt,
                           std::nullopt, std::nullopt, 1)
                  .description(),
              QStringLiteral("PhoneItemDTO(o5, pasta)"));
}

TEST(PhoneErrorCodeTest, rawValuesAreTheTablePositionsAndNothingElse)
{
    const struct {
        qint64 raw;
        std::optional<PhoneErrorCode> code;
    } cases[] = {{0, PhoneErrorCode::disconnected},
                 {1, PhoneErrorCode::locked},
                 {7, PhoneErrorCode::notFound},
                 {8, PhoneErrorCode::unknown},
                 {9, PhoneErrorCode::fileTooLarge},
                 {10, std::nullopt},
                 {-1, std::nullopt},
                 {kInt64Max, std::nullopt},
                 {kInt64Min, std::nullopt},
                 {qint64(1) << 32, std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(phoneErrorCodeFromRaw(c.raw), c.code) << c.raw;
    qint64 expected = 0;
    for (const PhoneErrorCode code : qv::allCases<PhoneErrorCode>())
        EXPECT_EQ(rawCode(code), expected++);
    EXPECT_EQ(expected, 10);
    EXPECT_EQ(phoneErrorCodeDomain(), QStringLiteral("app.quorvelle.phones"));
}

TEST(ErrorRecordTest, errorsCrossAsDomainCodeAndDescription)
{
    const qv::SuiteError phone{phoneErrorCodeDomain(), 7, QStringLiteral("O item não existe no aparelho.")};
    const QCborMap map = errorToCbor(phone);
    EXPECT_EQ(recordKeys(map), keyList({"domain", "code", "description"}));
    EXPECT_EQ(errorFromCbor(QCborValue::fromCbor(map.toCborValue().toCbor()).toMap()), phone);
    EXPECT_EQ(userCancelledError().domain, QStringLiteral("NSCocoaErrorDomain"));
    EXPECT_EQ(userCancelledError().code, 3072);

    const struct {
        const char* name;
        QCborMap map;
        bool decodes;
    } cases[] = {
        {"code at the 64-bit top",
         recordMap({{"domain", QStringLiteral("NSFileProviderErrorDomain")},
                    {"code", kInt64Max},
                    {"description", QStringLiteral("d")}}),
         true},
        {"no description", recordMap({{"domain", QStringLiteral("d")}, {"code", kInt64Min}}), true},
        {"no domain", recordMap({{"code", 1}, {"description", QStringLiteral("d")}}), false},
        {"no code", recordMap({{"domain", QStringLiteral("d")}}), false},
        {"code as a double", recordMap({{"domain", QStringLiteral("d")}, {"code", 1.0}}), false},
        {"domain as an integer", recordMap({{"domain", 3}, {"code", 1}}), false},
        {"description as bytes",
         recordMap({{"domain", QStringLiteral("d")}, {"code", 1}, {"description", QByteArray("x")}}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorFromCbor(c.map).has_value(), c.decodes) << c.name;
}

TEST(PhonesXPCInterfaceTest, operationsInProtocolOrderWithTheLinkCaps)
{
    const char* agentSelectors[] = {
        "itemWithDomain:item:reply:",
        "listWithDomain:folder:reply:",
        "listAllWithDomain:reply:",
        "syncAnchorWithDomain:reply:",
        "downloadWithDomain:item:into:reply:",
        "uploadWithDomain:from:into:name:reply:",
        "replaceContentsWithDomain:item:from:reply:",
        "deleteWithDomain:item:reply:",
        "renameWithDomain:item:to:reply:",
        "moveWithDomain:item:into:reply:",
        "createFolderWithDomain:named:in:reply:",
        "thumbnailWithDomain:item:maxPixelSize:request:reply:",
        "cancelThumbnailsWithRequest:",
    };
    const auto ops = PXI::operations();
    ASSERT_EQ(ops.size(), 14u);
    for (size_t i = 0; i < std::size(agentSelectors); ++i) {
        EXPECT_EQ(ops[i].protocol, PXI::Protocol::agent);
        EXPECT_EQ(ops[i].selector, std::string_view(agentSelectors[i]));
        EXPECT_EQ(&PXI::specOf(ops[i].op), &ops[i]);
        EXPECT_TRUE(PXI::specFor(PXI::Protocol::agent, QString::fromLatin1(agentSelectors[i])).has_value());
        EXPECT_FALSE(PXI::specFor(PXI::Protocol::extensionSide, QString::fromLatin1(agentSelectors[i])).has_value());
    }
    EXPECT_EQ(PXI::selector(PXI::Op::catalogChanged), QStringLiteral("catalogChangedWithDomain:"));
    EXPECT_FALSE(PXI::specFor(PXI::Protocol::agent, QStringLiteral("catalogChangedWithDomain:")).has_value());

    const auto limits = PXI::limits();
    EXPECT_FALSE(limits.problem().has_value());
    EXPECT_EQ(limits.frameCap, 64 * 1024 * 1024);
    EXPECT_EQ(limits.descriptorCap, 1);
    EXPECT_GT(limits.outputBound, limits.frameCap);
    EXPECT_EQ(PXI::serviceNameText(), QStringLiteral("app.quorvelle.rerur.phones.agent"));
    EXPECT_EQ(PXI::extensionUpNotificationText(), QStringLiteral("R8NV2K4QXW.app.quorvelle.phones.extension-up"));
    EXPECT_TRUE(PXI::sameUidPeer()({0, ::geteuid(), 0}));
    EXPECT_FALSE(PXI::sameUidPeer()({0, ::geteuid() + 1, 0}));
}

TEST(PhonesXPCInterfaceTest, argumentSchemas)
{
    const auto& download = PXI::specOf(PXI::Op::download);
    const auto& thumbnail = PXI::specOf(PXI::Op::thumbnail);
    const auto& rename = PXI::specOf(PXI::Op::rename);
    const QCborValue d = QStringLiteral("SERIAL1");
    const QCborValue i = QStringLiteral("o3");
    const auto thumbArgs = [&](QCborValue size) {
        return recordMap({{"domain", d}, {"item", i}, {"maxPixelSize", size}, {"request", QStringLiteral("r")}});
    };
    const struct {
        const char* name;
        const PXI::OpSpec& spec;
        QCborMap args;
        qsizetype fds;
        const char* error;
    } cases[] = {
        {"download with its handle", download, recordMap({{"domain", d}, {"item", i}}), 1, nullptr},
        {"download without a handle", download, recordMap({{"domain", d}, {"item", i}}), 0, "0 descritores"},
        {"download with two handles", download, recordMap({{"domain", d}, {"item", i}}), 2, "2 descritores"},
        {"rename with a handle", rename, recordMap({{"domain", d}, {"item", i}, {"to", d}}), 1, "1 descritores"},
        {"a key missing", rename, recordMap({{"domain", d}, {"item", i}}), 0, "2 argumentos"},
        {"a key too many", rename, recordMap({{"domain", d}, {"item", i}, {"to", d}, {"x", d}}), 0, "4 argumentos"},
        {"a key renamed", rename, recordMap({{"domain", d}, {"item", i}, {"into", d}}), 0, "\"to\" ausente"},
        {"a text as an integer", rename, recordMap({{"domain", d}, {"item", 3}, {"to", d}}), 0, "\"item\" ausente"},
        {"a text as bytes", rename, recordMap({{"domain", QByteArray("S")}, {"item", i}, {"to", d}}), 0,
         "\"domain\" ausente"},
        {"pixel size 1", thumbnail, thumbArgs(1), 0, nullptr},
        {"pixel size at the bound", thumbnail, thumbArgs(PXI::maxThumbnailPixelSize), 0, nullptr},
        {"pixel size 0", thumbnail, thumbArgs(0), 0, "\"maxPixelSize\" não é um inteiro"},
        {"negative pixel size", thumbnail, thumbArgs(-1), 0, "\"maxPixelSize\""},
        {"pixel size past the bound", thumbnail, thumbArgs(PXI::maxThumbnailPixelSize + 1), 0, "\"maxPixelSize\""},
        {"pixel size at the 64-bit top", thumbnail, thumbArgs(kInt64Max), 0, "\"maxPixelSize\""},
        {"pixel size as a double", thumbnail, thumbArgs(64.0), 0, "\"maxPixelSize\""},
        {"an identifier at its bound", rename,
         recordMap({{"domain", d}, {"item", QString(PXI::maxItemLength, u'o')}, {"to", d}}), 0, nullptr},
        {"an identifier past its bound", rename,
         recordMap({{"domain", d}, {"item", QString(PXI::maxItemLength + 1, u'o')}, {"to", d}}), 0,
         "\"item\" com mais de 256"},
        {"a name at its bound", rename,
         recordMap({{"domain", d}, {"item", i}, {"to", QString(PXI::maxNameLength, u'ç')}}), 0, nullptr},
        {"a name past its bound", rename,
         recordMap({{"domain", d}, {"item", i}, {"to", QString(PXI::maxNameLength + 1, u'ç')}}), 0, "\"to\""},
        {"a serial past its bound", download,
         recordMap({{"domain", QString(PXI::maxDomainLength + 1, u'S')}, {"item", i}}), 1, "\"domain\""},
    };
    for (const auto& c : cases) {
        const auto checked = PXI::checkArguments(c.spec, c.args, c.fds);
        if (!c.error) {
            EXPECT_TRUE(checked.has_value()) << c.name << ": " << checked.error().toStdString();
            continue;
        }
        ASSERT_FALSE(checked.has_value()) << c.name;
        EXPECT_TRUE(checked.error().contains(QString::fromUtf8(c.error)))
            << c.name << ": " << checked.error().toStdString();
    }
}

// Every request at the bound of each of its texts, each unit taking three UTF-8 bytes, still fits the frame the
// agent's end takes in: a sound request never closes the link.
TEST(PhonesXPCInterfaceTest, theLargestRequestOfEveryOperationFitsTheAgentsFrame)
{
    for (const PXI::OpSpec& spec : PXI::operations()) {
        if (spec.protocol != PXI::Protocol::agent)
            continue;
        QCborMap args;
        for (const PXI::ArgSpec& arg : spec.args) {
            const QString key = QString::fromLatin1(arg.key.data(), qsizetype(arg.key.size()));
            if (arg.kind == PXI::ArgKind::pixelSize)
                args.insert(key, PXI::maxThumbnailPixelSize);
            else
                args.insert(key, QString(arg.maxLength, QChar(0x20AC)));
        }
        ASSERT_TRUE(PXI::checkArguments(spec, args, spec.descriptors));
        qv::platform::XpcEnvelope request;
        request.kind = qv::platform::XpcEnvelope::Kind::request;
        request.id = std::numeric_limits<qint64>::max();
        request.op = QString::fromLatin1(spec.selector.data(), qsizetype(spec.selector.size()));
        request.args = args;
        const auto frame = qv::platform::encodeXpcFrame(request, PXI::limits());
        ASSERT_TRUE(frame) << frame.error().toStdString();
        EXPECT_LE(frame->size(), PXI::maxRequestFrame + 4) << request.op.toStdString();
    }
}

TEST(PhonesXPCInterfaceTest, replySchemas)
{
    const QCborMap good = recordFile(1).toCbor();
    const QCborMap broken = recordMap({{"id", QStringLiteral("o1")}, {"parentID", QStringLiteral("o0")}});
    const QCborMap error = errorToCbor({phoneErrorCodeDomain(), 0, QStringLiteral("d")});
    using R = PXI::ReplyKind;
    const struct {
        const char* name;
        R kind;
        QCborMap args;
        qsizetype fds;
        bool accepted;
    } cases[] = {
        {"a record", R::record, recordMap({{"item", good}}), 0, true},
        {"neither record nor error", R::record, {}, 0, true},
        {"a record and an error", R::record, recordMap({{"item", good}, {"error", error}}), 0, true},
        {"a record missing its name", R::record, recordMap({{"item", broken}}), 0, false},
        {"a record as an array", R::record, recordMap({{"item", QCborArray{good}}}), 0, false},
        {"records under the record's key", R::record, recordMap({{"items", QCborArray{good}}}), 0, false},
        {"an empty array", R::records, recordMap({{"items", QCborArray{}}}), 0, true},
        {"records", R::records, recordMap({{"items", QCborArray{good, good}}}), 0, true},
        {"an element that is no map", R::records, recordMap({{"items", QCborArray{good, 1}}}), 0, false},
        {"an element that breaks its schema", R::records, recordMap({{"items", QCborArray{good, broken}}}), 0, false},
        {"an anchor", R::anchor, recordMap({{"anchor", QStringLiteral("ABCDEF12-0")}}), 0, true},
        {"an anchor missing", R::anchor, {}, 0, false},
        {"an anchor with an error", R::anchor, recordMap({{"anchor", QStringLiteral("A-0")}, {"error", error}}), 0,
         false},
        {"only an error", R::error, recordMap({{"error", error}}), 0, true},
        {"an error that is no error", R::error, recordMap({{"error", recordMap({{"code", 1}})}}), 0, false},
        {"an error as text", R::error, recordMap({{"error", QStringLiteral("no")}}), 0, false},
        {"data", R::data, recordMap({{"data", QByteArray("\x89PNG")}}), 0, true},
        {"data as text", R::data, recordMap({{"data", QStringLiteral("png")}}), 0, false},
        {"a reply with a descriptor", R::error, {}, 1, false},
    };
    for (const auto& c : cases) {
        const auto read = PXI::readReply(c.kind, c.args, c.fds);
        EXPECT_EQ(read.has_value(), c.accepted) << c.name;
    }
    const auto empty = PXI::readReply(R::records, recordMap({{"items", QCborArray{}}}), 0);
    ASSERT_TRUE(empty && empty->items);
    EXPECT_TRUE(empty->items->empty());
    // What is built is what is read.
    PXI::ReplyContents contents;
    contents.items = std::vector<PhoneItemDTO>{recordFile(1), recordFile(std::nullopt)};
    contents.error = qv::SuiteError{phoneErrorCodeDomain(), 8, QStringLiteral("x")};
    const auto back = PXI::readReply(R::records, PXI::replyArguments(R::records, contents), 0);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->items, contents.items);
    EXPECT_EQ(back->error, contents.error);
}

}  // namespace
}  // namespace qv::phonesxpc
