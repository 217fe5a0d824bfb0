#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Phones/FakeCameraDriver.h"
#include "Phones/PTPTransport.h"

namespace qv::phones {
namespace {

using Codec = phonescore::PTPCodec;
using Op = phonescore::PTPCodec::Operation;
using phonescore::PhoneError;

constexpr quint32 kFakeStorage = 0x10001;
constexpr quint32 kFakeCard = 0x20001;

FakeCameraDriver::Seed fakeSeed(QMap<QStringList, QByteArray> files = {}, QList<QStringList> folders = {})
{
    FakeCameraDriver::Seed seed;
    seed.storages = {{kFakeStorage, u"Interno"_qs}, {kFakeCard, u"Cartão"_qs}};
    seed.files = std::move(files);
    seed.folders = std::move(folders);
    return seed;
}

// A driver and a transport over it: every request goes through the suite's codec and every answer is decoded by
// it.
struct FakeDriverRig {
    // The transport logs every refusal; tests that care read the lines.
    qv::test::LogCapture capture;
    std::shared_ptr<FakeCameraDriver> driver;
    PTPTransport transport;
    std::stop_token none;

    explicit FakeDriverRig(FakeCameraDriver::Seed seed)
        : driver(std::make_shared<FakeCameraDriver>(std::move(seed))), transport(driver)
    {
    }

    // The raw answer of one command.
    std::pair<quint16, QList<quint32>> raw(quint16 op, const QList<quint32>& params,
                                           std::optional<QByteArray> out = std::nullopt, QByteArray* data = nullptr)
    {
        const auto reply = driver->sendPTP(Codec::command(op, params), out, none);
        EXPECT_TRUE(reply.has_value());
        if (data)
            *data = reply->data;
        const auto response = Codec::response(reply->response);
        if (!response)
            return {0, {}};
        return {response->code, response->params};
    }

    quint16 code(quint16 op, const QList<quint32>& params, std::optional<QByteArray> out = std::nullopt)
    {
        return raw(op, params, std::move(out)).first;
    }

    // A new object through SendObjectInfo: the handle, or the response code as an error.
    Expected<quint32, quint16> announce(const QString& name, qint64 size, quint32 parent, bool folder = false)
    {
        const Codec::ObjectInfo info = folder ? Codec::ObjectInfo::folder(name, kFakeStorage, parent)
                                              : Codec::ObjectInfo::file(name, size, kFakeStorage, parent);
        const auto [code, params] = raw(Op::sendObjectInfo, {kFakeStorage, parent}, *Codec::encodeObjectInfo(info));
        if (code != Codec::Response::ok)
            return Unexpected(code);
        return params.value(2);
    }

    std::optional<Codec::ObjectInfo> info(quint32 handle)
    {
        const auto i = transport.objectInfo(handle, none);
        return i ? std::optional(*i) : std::nullopt;
    }
};

TEST(FakeCameraDriverTest, SeedingNumbersHandlesAndTheCatalogueShowsTheFirstStorage)
{
    FakeDriverRig rig(fakeSeed({{{u"DCIM"_qs, u"100APPLE"_qs, u"IMG_0001.JPG"_qs}, QByteArray("jpeg!")}}));
    EXPECT_FALSE(rig.driver->isCatalogReady());
    EXPECT_EQ(rig.driver->catalogGeneration(), 0);
    EXPECT_FALSE(rig.driver->isCatalogStale());
    const QList<CameraItemSnapshot> expected{
        {1, {u"DCIM"_qs}, true, std::nullopt, std::nullopt, std::nullopt, 0},
        {2, {u"DCIM"_qs, u"100APPLE"_qs}, true, std::nullopt, std::nullopt, std::nullopt, 0},
        {3, {u"DCIM"_qs, u"100APPLE"_qs, u"IMG_0001.JPG"_qs}, false, 5, std::nullopt, std::nullopt, 3},
    };
    EXPECT_EQ(rig.driver->snapshot(rig.none), expected);
    ASSERT_TRUE(rig.driver->openSession(rig.none));
    EXPECT_TRUE(rig.driver->isCatalogReady());
    EXPECT_EQ(rig.driver->catalogGeneration(), 1);
    EXPECT_EQ(rig.driver->opens(), 1);
    rig.driver->closeSession(rig.none);
    EXPECT_FALSE(rig.driver->isCatalogReady());
    EXPECT_EQ(rig.driver->catalogGeneration(), 1);

    // Folders first by depth, a folder beside a file of its name, names with line feeds and non-ASCII text.
    FakeCameraDriver::Seed seed = fakeSeed({{{u"Notas"_qs}, QByteArray("n")}, {{u"a\nb"_qs, u"ç.txt"_qs}, "c"}},
                                           {{u"X"_qs, u"Y"_qs}, {u"Notas"_qs}});
    FakeDriverRig mixed(std::move(seed));
    EXPECT_EQ(mixed.driver->snapshot(mixed.none).size(), 6);
    EXPECT_EQ(mixed.driver->contents({u"a\nb"_qs, u"ç.txt"_qs}), QByteArray("c"));
    EXPECT_EQ(mixed.driver->object(1)->name, u"Notas"_qs);
    EXPECT_TRUE(mixed.driver->object(1)->isFolder);
    EXPECT_EQ(mixed.driver->nextHandle(), 7u);
}

TEST(FakeCameraDriverTest, SnapshotsHiddenRevealedAndWithoutStorages)
{
    FakeCameraDriver::Seed bare = fakeSeed({{{u"a"_qs}, "1"}});
    bare.storages.clear();
    FakeDriverRig none(std::move(bare));
    EXPECT_TRUE(none.driver->snapshot(none.none).isEmpty());
    EXPECT_TRUE(none.driver->exists({u"a"_qs}));

    FakeDriverRig rig(fakeSeed({{{u"a"_qs}, "1"}}));
    rig.driver->hideCatalog();
    EXPECT_TRUE(rig.driver->snapshot(rig.none).isEmpty());
    rig.driver->revealCatalog(false);
    EXPECT_EQ(rig.driver->snapshot(rig.none).size(), 1);
    EXPECT_TRUE(rig.driver->isCatalogStale());
    EXPECT_FALSE(rig.driver->isCatalogReady());
    EXPECT_EQ(rig.driver->catalogGeneration(), 0);
    ASSERT_TRUE(rig.driver->openSession(rig.none));
    EXPECT_FALSE(rig.driver->isCatalogStale());
    rig.driver->hideCatalog();
    rig.driver->revealCatalog(true);
    EXPECT_TRUE(rig.driver->isCatalogReady());
    EXPECT_EQ(rig.driver->catalogGeneration(), 2);
    rig.driver->becomeReady();
    rig.driver->catalogDidChange();
    EXPECT_EQ(rig.driver->catalogGeneration(), 4);
    EXPECT_EQ(rig.driver->snapshots(), 2);

    // Objects on the second storage and objects made over PTP never reach a snapshot.
    ASSERT_TRUE(rig.announce(u"novo"_qs, 0, 0));
    ASSERT_EQ(rig.code(Op::moveObject, {1, kFakeCard, 0}), Codec::Response::ok);
    EXPECT_TRUE(rig.driver->snapshot(rig.none).isEmpty());
}

TEST(FakeCameraDriverTest, OpenErrorHoldsUntilCleared)
{
    FakeDriverRig rig(fakeSeed());
    rig.driver->failOpen(PhoneError::locked);
    for (int i = 0; i < 2; ++i) {
        const auto opened = rig.driver->openSession(rig.none);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error(), PhoneError::locked);
    }
    EXPECT_EQ(rig.driver->opens(), 0);
    EXPECT_FALSE(rig.driver->isCatalogReady());
    rig.driver->failOpen(std::nullopt);
    EXPECT_TRUE(rig.driver->openSession(rig.none));
    EXPECT_EQ(rig.driver->opens(), 1);
}

TEST(FakeCameraDriverTest, EveryAnswerDecodesWithTheCodec)
{
    FakeDriverRig rig(fakeSeed({{{u"DCIM"_qs, u"Férias\n2026.jpg"_qs}, QByteArray(300, 'x')}}));
    const auto device = rig.transport.deviceInfo(rig.none);
    ASSERT_TRUE(device);
    EXPECT_TRUE(device->isMTP());
    EXPECT_EQ(device->vendorExtensionDesc.size(), 37);
    EXPECT_EQ(device->operations, FakeCameraDriver::allOperations());
    EXPECT_EQ(rig.transport.storageIDs(rig.none), (QList<quint32>{kFakeStorage, kFakeCard}));

    const auto children = rig.transport.children(kFakeStorage, Codec::rootParent, rig.none);
    ASSERT_TRUE(children);
    ASSERT_EQ(children->size(), 1);
    EXPECT_EQ(children->first().info,
              (Codec::ObjectInfo{kFakeStorage, Codec::Format::association, 0, 0, 1, u"DCIM"_qs, QString()}));
    // Parent 0, 0xFFFFFFFF and no parameter name the top level alike; storages are compared exactly.
    QByteArray viaZero, viaAll, viaNone, other;
    rig.raw(Op::getObjectHandles, {kFakeStorage, 0, 0}, std::nullopt, &viaZero);
    rig.raw(Op::getObjectHandles, {kFakeStorage, 0, 0xFFFFFFFF}, std::nullopt, &viaAll);
    rig.raw(Op::getObjectHandles, {kFakeStorage}, std::nullopt, &viaNone);
    rig.raw(Op::getObjectHandles, {0xFFFFFFFF, 0, 0}, std::nullopt, &other);
    EXPECT_EQ(viaZero, viaAll);
    EXPECT_EQ(viaZero, viaNone);
    EXPECT_EQ(Codec::decodeUInt32Array(other), QList<quint32>());

    const auto file = rig.info(2);
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, Codec::ObjectInfo::file(u"Férias\n2026.jpg"_qs, 300, kFakeStorage, 1));
    EXPECT_EQ(rig.transport.objectSize(2, rig.none), 300);
    EXPECT_EQ(rig.transport.object(2, rig.none), QByteArray(300, 'x'));
    EXPECT_EQ(rig.transport.partialObject(2, 290, 100, rig.none), QByteArray(10, 'x'));
    EXPECT_EQ(rig.transport.partialObject64(2, 0x1'0000'0000, 10, rig.none), QByteArray()) << "past the end: empty";
    EXPECT_EQ(rig.transport.partialObject(2, 0xFFFFFFFF, 0xFFFFFFFF, rig.none), QByteArray());
    EXPECT_EQ(rig.transport.partialObject64(2, ~quint64(0), 0xFFFFFFFF, rig.none), QByteArray());
    EXPECT_EQ(rig.transport.partialObject64(2, 299, 0xFFFFFFFF, rig.none), QByteArray(1, 'x'));
    EXPECT_EQ(rig.transport.objectInfo(99, rig.none).error(), PhoneError::notFound);
    EXPECT_EQ(rig.transport.storageInfo(7, rig.none).error(), PhoneError::unknown) << "0x2008";
    EXPECT_EQ(rig.code(Op::getObjectPropValue, {2}), 0x2009) << "no property named";
    EXPECT_EQ(rig.code(Op::getObjectPropValue, {2, 0xDC07}), 0x2009);

    FakeCameraDriver::Seed plain = fakeSeed();
    plain.isMTP = false;
    plain.operations = FakeCameraDriver::withoutAndroidExtension();
    FakeDriverRig ptpOnly(std::move(plain));
    const auto ptpDevice = ptpOnly.transport.deviceInfo(ptpOnly.none);
    ASSERT_TRUE(ptpDevice);
    EXPECT_FALSE(ptpDevice->isMTP());
    EXPECT_EQ(ptpDevice->operations.size(), 13);
}

TEST(FakeCameraDriverTest, CreatingObjectsCollisionsAndParents)
{
    FakeDriverRig rig(fakeSeed({{{u"Pasta"_qs, u"a.txt"_qs}, "1"}, {{u"Pasta"_qs, u"Photos"_qs}, "2"}}));
    struct Case {
        const char* what;
        QString name;
        quint32 parent;
        bool folder;
        QString stored;  // empty: refused
        quint16 refusal = 0;
    } const cases[] = {
        {"first collision", u"a.txt"_qs, 1, false, u"a (2).txt"_qs},
        {"the changed name is not tested again", u"a.txt"_qs, 1, false, u"a (2).txt"_qs},
        {"a folder beside a file", u"Photos"_qs, 1, true, u"Photos (2)"_qs},
        {"a dotfile has no extension", u".config"_qs, 1, false, u".config"_qs},
        {"no collision at the top level", u"a.txt"_qs, 0, false, u"a.txt"_qs},
        {"parent is a file", u"x"_qs, 2, false, {}, 0x201A},
        {"parent unknown", u"x"_qs, 999, false, {}, 0x201A},
    };
    for (const Case& c : cases) {
        const quint32 next = rig.driver->nextHandle();
        const auto made = rig.announce(c.name, 0, c.parent, c.folder);
        if (c.stored.isEmpty()) {
            ASSERT_FALSE(made) << c.what;
            EXPECT_EQ(made.error(), c.refusal) << c.what;
            EXPECT_EQ(rig.driver->nextHandle(), next) << c.what;
            continue;
        }
        ASSERT_TRUE(made) << c.what;
        EXPECT_EQ(*made, next) << c.what;
        EXPECT_EQ(rig.driver->object(*made)->name, c.stored) << c.what;
        EXPECT_EQ(rig.driver->object(*made)->isFolder, c.folder) << c.what;
    }
    // ".config" collided with nothing; a second one gets " (2)" at the end.
    EXPECT_EQ(rig.driver->object(*rig.announce(u".config"_qs, 0, 1))->name, u".config (2)"_qs);
    // The answer echoes the parameters as sent, the top level's 0xFFFFFFFF included.
    const auto [code, params] = rig.raw(Op::sendObjectInfo, {kFakeStorage, 0xFFFFFFFF},
                                        *Codec::encodeObjectInfo(Codec::ObjectInfo::file(u"z"_qs, 1, 0, 0)));
    EXPECT_EQ(code, Codec::Response::ok);
    EXPECT_EQ(params, (QList<quint32>{kFakeStorage, 0xFFFFFFFF, rig.driver->nextHandle() - 1}));
    EXPECT_EQ(rig.code(Op::sendObjectInfo, {kFakeStorage, 0}, QByteArray(20, '\0')), 0x2002) << "a cut dataset";
}

TEST(FakeCameraDriverTest, PendingFilesAndLengthMismatches)
{
    FakeDriverRig rig(fakeSeed());
    EXPECT_EQ(rig.code(Op::sendObject, {}, QByteArray("x")), 0x2002) << "nothing pending";
    const quint32 h = *rig.announce(u"nota.txt"_qs, 5, 0);
    EXPECT_EQ(rig.code(Op::sendObject, {}, QByteArray("1234")), 0x2002);
    EXPECT_EQ(rig.code(Op::sendObject, {}, QByteArray("1234")), 0x2002) << "still pending";
    EXPECT_EQ(rig.code(Op::sendObject, {}, QByteArray("12345")), Codec::Response::ok);
    EXPECT_EQ(rig.driver->object(h)->data, QByteArray("12345"));
    EXPECT_EQ(rig.code(Op::sendObject, {}, QByteArray("12345")), 0x2002) << "completed";

    // A file at the 32-bit limit is announced as 0xFFFFFFFF: SendObject cannot complete it, edit pieces write it.
    rig.driver->keepSizesOnly();
    const quint32 big = *rig.announce(u"vídeo.mov"_qs, 0x1'2345'6789, 0);
    EXPECT_EQ(rig.info(big)->compressedSize, 0u) << "nothing written yet";
    EXPECT_EQ(rig.code(Op::sendObject, {}, QByteArray(16, 'v')), 0x2002);
    ASSERT_TRUE(rig.transport.beginEdit(big, rig.none));
    const QByteArray piece(1 << 20, 'v');
    for (const quint64 offset : {quint64(0), quint64(1 << 20)})
        ASSERT_TRUE(rig.transport.sendPartial(big, offset, piece, rig.none));
    // The last piece goes at the file's end far past 4 GiB: the size only moves up to what was written.
    EXPECT_EQ(rig.transport.sendPartial(big, 0x1'2345'0000, piece, rig.none).error(), PhoneError::unknown) << "a gap";
    ASSERT_TRUE(rig.transport.endEdit(big, rig.none));
    EXPECT_EQ(rig.transport.objectSize(big, rig.none), 2 << 20);
    EXPECT_EQ(rig.driver->largestOutData(), 1 << 20);
}

TEST(FakeCameraDriverTest, SizesOnlyAccountingPastFourGigabytes)
{
    FakeDriverRig rig(fakeSeed({{{u"antes.bin"_qs}, "abc"}}));
    rig.driver->keepSizesOnly();
    rig.driver->setSpace(kFakeStorage, 0x2'0000'0000);
    const quint32 h = *rig.announce(u"grande.iso"_qs, 0x1'0000'0010, 0);
    ASSERT_TRUE(rig.transport.beginEdit(h, rig.none));
    // Each piece claims its offset by the size reached so far; the length travels in 32 bits.
    const QByteArray piece(4096, 'g');
    quint64 offset = 0;
    ASSERT_TRUE(rig.transport.sendPartial(h, offset, piece, rig.none));
    offset += piece.size();
    // Jumping ahead is refused; writing at the reached size is accepted.
    EXPECT_FALSE(rig.transport.sendPartial(h, offset + 1, piece, rig.none));
    ASSERT_TRUE(rig.transport.sendPartial(h, offset, piece, rig.none));
    EXPECT_EQ(rig.transport.objectSize(h, rig.none), 8192);
    EXPECT_EQ(rig.transport.object(h, rig.none), QByteArray()) << "bytes are not kept";
    // Existing data stays readable; a write over it only moves the size.
    const quint32 before = 1;
    ASSERT_TRUE(rig.transport.beginEdit(before, rig.none));
    ASSERT_TRUE(rig.transport.sendPartial(before, 3, piece, rig.none));
    EXPECT_EQ(rig.transport.object(before, rig.none), QByteArray("abc"));
    EXPECT_EQ(rig.transport.objectSize(before, rig.none), 3 + 4096);
    const auto space = rig.transport.storageInfo(kFakeStorage, rig.none);
    ASSERT_TRUE(space);
    EXPECT_EQ(space->maxCapacity, 0x2'0000'0000u);
    EXPECT_EQ(space->freeSpace, 0x2'0000'0000u - 8192 - 4099);
    EXPECT_EQ(space->storageDescription, u"Interno"_qs);
}

TEST(FakeCameraDriverTest, OffsetsAtTheSixtyFourBitEdgeAndStorageSpace)
{
    FakeDriverRig rig(fakeSeed());
    rig.driver->keepSizesOnly();
    rig.driver->setSpace(kFakeStorage, 1000);
    const quint32 h = *rig.announce(u"enorme"_qs, 0, 0, false);
    // Pieces up to 2^32 - 1 bytes each, accounted without memory: step the size up near the signed 64-bit limit
    // by writing at the reached size (each write is checked against it).
    ASSERT_TRUE(rig.transport.beginEdit(h, rig.none));
    ASSERT_EQ(rig.code(Op::sendPartialObject, {h, 0, 0, 4}, QByteArray(4, 'e')), Codec::Response::ok);
    EXPECT_EQ(rig.code(Op::sendPartialObject, {h, 0xFFFFFFFF, 0xFFFFFFFF, 4}, QByteArray(4, 'e')), 0x2002)
        << "offset 2^64 - 1";
    EXPECT_EQ(rig.code(Op::sendPartialObject, {h, 0, 0, 5}, QByteArray(4, 'e')), 0x2002) << "length mismatch";
    EXPECT_EQ(rig.transport.objectSize(h, rig.none), 4);
    const auto space = rig.transport.storageInfo(kFakeStorage, rig.none);
    EXPECT_EQ(space->freeSpace, 996u);
    rig.driver->setSpace(kFakeStorage, 3);
    EXPECT_EQ(rig.transport.storageInfo(kFakeStorage, rig.none)->freeSpace, 0u) << "more used than the capacity";
    rig.driver->setSpace(kFakeStorage, 1000, 123);
    EXPECT_EQ(rig.transport.storageInfo(kFakeStorage, rig.none)->freeSpace, 123u);
    EXPECT_EQ(rig.transport.storageInfo(kFakeCard, rig.none)->maxCapacity, 0u) << "no space scripted";
}

TEST(FakeCameraDriverTest, EditSessionsAndPartialWrites)
{
    FakeDriverRig rig(fakeSeed({{{u"f"_qs}, "abcdef"}}));
    EXPECT_EQ(rig.code(Op::sendPartialObject, {1, 0, 0, 1}, QByteArray("z")), 0x2002) << "no edit session";
    EXPECT_EQ(rig.code(Op::endEditObject, {1}), 0x2002);
    EXPECT_EQ(rig.code(Op::beginEditObject, {9}), 0x2009);
    ASSERT_EQ(rig.code(Op::beginEditObject, {1}), Codec::Response::ok);
    EXPECT_EQ(rig.code(Op::beginEditObject, {1}), 0x2002);
    EXPECT_EQ(rig.driver->openEdits(), QSet<quint32>{1});
    struct Case {
        const char* what;
        quint64 offset;
        QByteArray bytes;
        quint16 code;
        QByteArray after;
    } const cases[] = {
        {"past the end", 7, "x", 0x2002, "abcdef"},
        {"appending at the end", 6, "gh", Codec::Response::ok, "abcdefgh"},
        {"overwriting never shortens", 1, "XY", Codec::Response::ok, "aXYdefgh"},
        {"running past the end extends", 7, "123", Codec::Response::ok, "aXYdefg123"},
        {"offset in the high word", 0x1'0000'0000, "x", 0x2002, "aXYdefg123"},
    };
    for (const Case& c : cases) {
        const auto p = Codec::partialParams(1, c.offset, quint32(c.bytes.size()));
        EXPECT_EQ(rig.code(Op::sendPartialObject, {p[0], p[1], p[2], p[3]}, c.bytes), c.code) << c.what;
        EXPECT_EQ(rig.driver->contents({u"f"_qs}), c.after) << c.what;
    }
    // Deleting the object keeps the edit session open; writing then fails.
    ASSERT_EQ(rig.code(Op::deleteObject, {1, 0}), Codec::Response::ok);
    EXPECT_EQ(rig.driver->openEdits(), QSet<quint32>{1});
    EXPECT_EQ(rig.code(Op::sendPartialObject, {1, 0, 0, 1}, QByteArray("z")), 0x2002);
    EXPECT_EQ(rig.code(Op::endEditObject, {1}), Codec::Response::ok);
    EXPECT_TRUE(rig.driver->openEdits().isEmpty());
}

TEST(FakeCameraDriverTest, ScriptedFailuresAndLostResponses)
{
    FakeDriverRig rig(fakeSeed());
    rig.driver->failNextPTP(0x2019, Op::sendObject);
    EXPECT_TRUE(rig.transport.deviceInfo(rig.none)) << "armed for another operation";
    const quint32 h = *rig.announce(u"a"_qs, 2, 0);
    EXPECT_EQ(rig.transport.sendObject("xy", rig.none).error(), PhoneError::busy);
    EXPECT_EQ(rig.driver->sentOperations(), (QList<quint16>{Op::getDeviceInfo, Op::sendObjectInfo, Op::sendObject}));
    EXPECT_EQ(rig.driver->object(h)->data, QByteArray());
    EXPECT_TRUE(rig.transport.sendObject("xy", rig.none)) << "one-shot; the file stayed pending";

    rig.driver->loseNextResponse(Op::sendObjectInfo);
    const quint32 next = rig.driver->nextHandle();
    EXPECT_EQ(
        rig.transport.sendObjectInfo(Codec::ObjectInfo::file(u"b"_qs, 1, 0, 0), kFakeStorage, 0, rig.none).error(),
        PhoneError::unknown);
    EXPECT_TRUE(rig.driver->object(next)) << "the device acted";
    EXPECT_TRUE(rig.transport.sendObject("z", rig.none)) << "and the file is pending";
    EXPECT_TRUE(rig.announce(u"c"_qs, 0, 0)) << "the next response arrives";

    // A failure without an operation takes the next command, whatever it is, and changes nothing.
    rig.driver->failNextPTP(0x200C);
    EXPECT_EQ(rig.transport.deleteObject(h, rig.none).error(), PhoneError::noSpace);
    EXPECT_TRUE(rig.driver->object(h));

    // Too short to hold an operation: refused, nothing recorded.
    const qsizetype sent = rig.driver->sentOperations().size();
    const auto reply = rig.driver->sendPTP(QByteArray("\x0c\x00\x00", 3), std::nullopt, rig.none);
    ASSERT_TRUE(reply);
    EXPECT_EQ(Codec::response(reply->response)->code, 0x2002);
    EXPECT_EQ(rig.driver->sentOperations().size(), sent);
}

TEST(FakeCameraDriverTest, OperationSetWithoutTheAndroidExtension)
{
    FakeCameraDriver::Seed seed = fakeSeed({{{u"f"_qs}, "abc"}});
    seed.operations = FakeCameraDriver::withoutAndroidExtension();
    FakeDriverRig rig(std::move(seed));
    EXPECT_EQ(rig.transport.partialObject64(1, 0, 3, rig.none).error(), PhoneError::unsupported);
    EXPECT_EQ(rig.transport.beginEdit(1, rig.none).error(), PhoneError::unsupported);
    EXPECT_EQ(rig.driver->sentOperations(), (QList<quint16>{Op::getPartialObject64, Op::beginEditObject}));
    EXPECT_EQ(rig.capture.messages(u"app.quorvelle.phones"_qs),
              (QStringList{u"PTP 0x95c1: resposta 0x2005"_qs, u"PTP 0x95c4: resposta 0x2005"_qs}));
    FakeCameraDriver::Seed truncating = fakeSeed();
    truncating.operations.insert(0x95C3);
    FakeDriverRig withTruncate(std::move(truncating));
    EXPECT_EQ(withTruncate.code(0x95C3, {1}), 0x2005);
    EXPECT_FALSE(FakeCameraDriver::allOperations().contains(0x95C3));
    EXPECT_EQ(FakeCameraDriver::allOperations().size(), 17);
}

TEST(FakeCameraDriverTest, DeletionsMovesAndRenames)
{
    // Files go in by depth: d is 1, then A 2, B 3 and c 4.
    FakeDriverRig rig(fakeSeed({{{u"A"_qs, u"B"_qs, u"c"_qs}, "c"}, {{u"d"_qs}, "d"}}));
    ASSERT_EQ(rig.driver->object(2)->name, u"A"_qs);
    // Catalogue deletion of a folder takes its subtree from the store; the other handles stay in the catalogue.
    ASSERT_TRUE(rig.driver->delete_(2, rig.none));
    EXPECT_FALSE(rig.driver->exists({u"A"_qs, u"B"_qs, u"c"_qs}));
    EXPECT_FALSE(rig.driver->object(3));
    EXPECT_EQ(rig.driver->snapshot(rig.none).size(), 1);
    EXPECT_EQ(rig.driver->delete_(2, rig.none).error(), PhoneError::notFound);
    EXPECT_EQ(rig.driver->delete_(-1, rig.none).error(), PhoneError::notFound);
    EXPECT_EQ(rig.driver->delete_(0x1'0000'0001, rig.none).error(), PhoneError::notFound);

    const quint32 folder = *rig.announce(u"Pasta"_qs, 0, 0, true);
    ASSERT_TRUE(rig.transport.moveObject(1, kFakeStorage, folder, rig.none));
    EXPECT_TRUE(rig.driver->exists({u"Pasta"_qs, u"d"_qs}));
    ASSERT_TRUE(rig.transport.moveObject(1, kFakeStorage, 0xFFFFFFFF, rig.none));
    EXPECT_EQ(rig.driver->object(1)->parent, 0u);
    // Into itself or below itself: refused, so the store never holds a loop.
    const quint32 inner = *rig.announce(u"Dentro"_qs, 0, folder, true);
    EXPECT_EQ(rig.code(Op::moveObject, {folder, kFakeStorage, folder}), 0x201A);
    EXPECT_EQ(rig.code(Op::moveObject, {folder, kFakeStorage, inner}), 0x201A);
    EXPECT_EQ(rig.code(Op::moveObject, {99, kFakeStorage, 0}), 0x2009);

    ASSERT_TRUE(rig.transport.setFileName(1, u"novo\nnome ✓"_qs, rig.none));
    EXPECT_TRUE(rig.driver->exists({u"novo\nnome ✓"_qs}));
    EXPECT_EQ(rig.code(Op::setObjectPropValue, {1, 0xDC07}, QByteArray("\x05", 1)), Codec::Response::ok);
    EXPECT_EQ(rig.driver->object(1)->name, QString()) << "an undecodable name becomes empty";
    EXPECT_EQ(rig.code(Op::setObjectPropValue, {1, 0xDC04}, QByteArray("\x00", 1)), 0x2009);

    // PTP deletion of a folder takes what is below it.
    ASSERT_TRUE(rig.transport.deleteObject(folder, rig.none));
    EXPECT_FALSE(rig.driver->object(inner));
}

TEST(FakeCameraDriverTest, DownloadsAndThumbnails)
{
    FakeDriverRig rig(fakeSeed({{{u"DCIM"_qs, u"a.jpg"_qs}, "jpeg"}}));
    rig.driver->setThumbnail("thumb", {u"DCIM"_qs, u"a.jpg"_qs});
    rig.driver->setThumbnail("none", {u"nada"_qs});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = u"cópia\nde a.jpg"_qs;
    ASSERT_TRUE(rig.driver->download(2, dir.path(), name, rig.none));
    QFile copy(QDir(dir.path()).filePath(name));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("jpeg"));
    EXPECT_EQ(rig.driver->download(77, dir.path(), name, rig.none).error(), PhoneError::notFound);
    EXPECT_EQ(rig.driver->download(2, dir.filePath(u"missing"_qs), name, rig.none).error(), PhoneError::unknown);

    const quint32 made = *rig.announce(u"novo.jpg"_qs, 3, 1);
    ASSERT_TRUE(rig.transport.sendObject("new", rig.none));
    ASSERT_TRUE(rig.driver->download(made, dir.path(), u"n"_qs, rig.none)) << "the store, not the catalogue";
    EXPECT_EQ(*rig.driver->thumbnail(2, 256, rig.none), std::optional<QByteArray>("thumb"));
    EXPECT_EQ(*rig.driver->thumbnail(made, 256, rig.none), std::optional<QByteArray>());
    EXPECT_EQ(*rig.driver->thumbnail(1, 256, rig.none), std::optional<QByteArray>()) << "a folder";
    EXPECT_EQ(*rig.driver->thumbnail(-5, 256, rig.none), std::optional<QByteArray>());
    EXPECT_EQ(rig.driver->thumbnailRequests(), (QList<qint64>{2, qint64(made), 1, -5}));
}

}  // namespace
}  // namespace qv::phones
