#include <thread>

#include <QFile>

#include "BackendRig.h"
#include "Common/WaitUntil.h"
#include "Phones/DeviceGate.h"

namespace qv::phones {
namespace {

using phonescore::PhoneCapabilities;
using phonescore::PhoneError;
using phonescore::PhoneKind;
using phonescore::PhonePath;
using test::BackendRig;
using Ops = phonescore::PTPCodec::Operation;
using Storage = DeviceCatalog::Storage;

// ---- the capability rule

QSet<quint16> reading() { return {Ops::getStorageIDs, Ops::getObjectHandles, Ops::getObjectInfo}; }

struct CapabilityCase {
    const char* name;
    PhoneKind kind;
    bool canDelete;
    bool acceptsPTP;
    std::optional<QSet<quint16>> operations;  // none: no DeviceInfo
    qint64 expected;
};

class CapabilityRule : public ::testing::TestWithParam<CapabilityCase> {};

TEST_P(CapabilityRule, GivesTheSetOfItsCase)
{
    const CapabilityCase& c = GetParam();
    std::optional<phonescore::PTPCodec::DeviceInfo> info;
    if (c.operations)
        info = phonescore::PTPCodec::DeviceInfo{6, u"microsoft.com: 1.0"_qs, *c.operations};
    EXPECT_EQ(ImageCaptureBackend::capabilities(c.kind, c.canDelete, c.acceptsPTP, info).signedRawValue(),
              c.expected);
}

const QSet<quint16> kAll = FakeCameraDriver::allOperations();

INSTANTIATE_TEST_SUITE_P(
    Cases, CapabilityRule,
    ::testing::Values(
        CapabilityCase{"iPhoneThatCanDeleteStillListsAndReads", PhoneKind::iPhone, true, true, kAll, 3},
        CapabilityCase{"androidWithoutPassThroughDeletes", PhoneKind::android, true, false, kAll, 11},
        CapabilityCase{"androidWithoutPassThroughOrDeletion", PhoneKind::android, false, false, kAll, 3},
        CapabilityCase{"androidWithEverything", PhoneKind::android, true, true, kAll, 127},
        CapabilityCase{"androidWithoutDeviceInfo", PhoneKind::android, true, true, std::nullopt, 11},
        CapabilityCase{"sendObjectInfoWithoutSendObjectCreatesFolders", PhoneKind::android, true, true,
                       reading() + QSet<quint16>{Ops::sendObjectInfo}, 75},
        CapabilityCase{"noObjectInfoMeansNoWrites", PhoneKind::android, false, true,
                       kAll - QSet<quint16>{Ops::getObjectInfo}, 3},
        CapabilityCase{"renameAndMoveFromTheirOperations", PhoneKind::android, false, true,
                       reading() + QSet<quint16>{Ops::setObjectPropValue, Ops::moveObject}, 51}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageCaptureBackend, AnIPhoneOpensWithOneDefaultStorageAndNoDeviceInfo)
{
    BackendRig rig(BackendRig::seed(), PhoneKind::iPhone);
    EXPECT_EQ(rig.backend->capabilities().signedRawValue(), 3);
    EXPECT_TRUE(rig.backend->list(PhonePath(), rig.none)->isEmpty());  // nothing read yet
    rig.open();
    EXPECT_EQ(rig.backend->capabilities().signedRawValue(), 3);
    EXPECT_TRUE(rig.sent().isEmpty());
    const auto state = rig.backend->inspect();
    EXPECT_EQ(state.catalog.storages(), (QList<Storage>{{0, test::kDefaultStorage, std::nullopt, std::nullopt}}));
    EXPECT_FALSE(state.spaceReadable);
    EXPECT_FALSE(state.deviceInfo);
    const auto root = rig.backend->list(PhonePath(), rig.none);
    ASSERT_EQ(root->size(), 1);
    EXPECT_EQ(root->first().path.components(), QStringList{test::kDefaultStorage});
    EXPECT_TRUE(root->first().isFolder);
}

TEST(ImageCaptureBackend, AnAndroidPhoneLearnsItsCapabilitiesAtOpen)
{
    auto seed = BackendRig::seed();
    seed.operations = reading() + QSet<quint16>{Ops::getDeviceInfo, Ops::setObjectPropValue};
    seed.canDeleteOneFile = false;
    BackendRig rig(seed);
    EXPECT_EQ(rig.backend->capabilities().signedRawValue(), 127);
    rig.open();
    EXPECT_EQ(rig.backend->capabilities().signedRawValue(), 1 + 2 + 16);
    EXPECT_EQ(rig.backend->kind(), PhoneKind::android);

    auto blind = BackendRig::seed();
    blind.canAcceptPTPCommands = false;
    BackendRig other(blind);
    other.open();
    EXPECT_EQ(other.backend->capabilities().signedRawValue(), 11);
    EXPECT_TRUE(other.sent().isEmpty());
}

TEST(ImageCaptureBackend, AFailedOpenChangesNothing)
{
    BackendRig rig;
    rig.fake->failOpen(PhoneError::locked);
    const auto opened = rig.backend->open(rig.none);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), PhoneError::locked);
    const auto state = rig.backend->inspect();
    EXPECT_FALSE(state.isOpen);
    EXPECT_FALSE(state.catalogLoaded);
    EXPECT_TRUE(state.catalog.storages().isEmpty());
    EXPECT_TRUE(rig.sent().isEmpty());
}

// ---- storages

struct NamingCase {
    const char* name;
    QList<QString> descriptions;
    QStringList expected;
};

class StorageNaming : public ::testing::TestWithParam<NamingCase> {};

TEST_P(StorageNaming, NamesEveryStorageOnce)
{
    auto seed = BackendRig::seed();
    seed.storages.clear();
    quint32 id = 0x10001;
    for (const QString& d : GetParam().descriptions)
        seed.storages.append({id += 0x10000, d});
    BackendRig rig(seed);
    rig.open();
    QStringList names;
    const auto state = rig.backend->inspect();
    for (const auto& s : state.catalog.storages())
        names.append(s.name);
    EXPECT_EQ(names, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StorageNaming,
    ::testing::Values(NamingCase{"noDescriptions",
                                 {u""_qs, u""_qs, u""_qs},
                                 {u"Armazenamento"_qs, u"Armazenamento 2"_qs, u"Armazenamento 3"_qs}},
                      NamingCase{"oneDescriptionThrice", {u"D"_qs, u"D"_qs, u"D"_qs}, {u"D"_qs, u"D 2"_qs, u"D 3"_qs}},
                      NamingCase{"aDescriptionLikeADefaultName",
                                 {u"Armazenamento 2"_qs, u""_qs},
                                 {u"Armazenamento 2"_qs, u"Armazenamento 2 2"_qs}},
                      NamingCase{"none", {}, {u"Armazenamento"_qs}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageCaptureBackend, SpaceFiguresFollowTheStorageInfoRules)
{
    BackendRig rig;
    rig.fake->setSpace(test::kPhoneStorage, 0, 5);
    rig.fake->setSpace(test::kCardStorage, ~quint64(0), 1000);
    rig.open();
    EXPECT_EQ(rig.backend->inspect().catalog.storages(),
              (QList<Storage>{{test::kPhoneStorage, u"Interno"_qs, std::nullopt, std::nullopt},
                              {test::kCardStorage, u"Cartão"_qs, std::nullopt, 1000}}));

    BackendRig full;
    full.fake->setSpace(test::kPhoneStorage, 4096, 0);
    full.open();
    EXPECT_EQ(full.backend->inspect().catalog.storages().first(),
              (Storage{test::kPhoneStorage, u"Interno"_qs, 4096, 0}));
    EXPECT_TRUE(full.backend->inspect().spaceReadable);
}

TEST(ImageCaptureBackend, NoStorageIdsGiveTheSyntheticStorage)
{
    BackendRig failing;
    failing.fake->failNextPTP(0x2002, Ops::getStorageIDs);
    failing.open();
    EXPECT_EQ(failing.backend->inspect().catalog.storages(),
              (QList<Storage>{{0, test::kDefaultStorage, std::nullopt, std::nullopt}}));
    EXPECT_FALSE(failing.backend->inspect().spaceReadable);

    auto empty = BackendRig::seed();
    empty.storages.clear();
    BackendRig none(empty);
    none.open();
    EXPECT_EQ(none.backend->inspect().catalog.storages(),
              (QList<Storage>{{0, test::kDefaultStorage, std::nullopt, std::nullopt}}));
}

TEST(ImageCaptureBackend, TheSpaceHandlerHearsEveryOpenAndEveryChange)
{
    BackendRig rig;
    rig.fake->setSpace(test::kPhoneStorage, 1000, 600);
    QList<QList<Storage>> first;
    QList<QList<Storage>> second;
    rig.backend->onSpaceChanged([&first](const QList<Storage>& s) { first.append(s); });
    EXPECT_TRUE(first.isEmpty());  // setting it calls nothing
    rig.open();
    rig.open();
    ASSERT_EQ(first.size(), 2);  // unchanged, still told
    EXPECT_EQ(first.last().first().free, 600u);

    ImageCaptureBackendProbe::rereadSpace(*rig.backend, test::kPhoneStorage);
    EXPECT_EQ(first.size(), 2);  // an unchanged reread is silent

    rig.backend->onSpaceChanged([&second](const QList<Storage>& s) { second.append(s); });
    rig.fake->setSpace(test::kPhoneStorage, 1000, 100);
    ImageCaptureBackendProbe::rereadSpace(*rig.backend, test::kPhoneStorage);
    EXPECT_EQ(first.size(), 2);  // replaced
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second.first().first().free, 100u);
    ImageCaptureBackendProbe::rereadSpace(*rig.backend, 0x99);  // no such storage: nothing
    EXPECT_EQ(second.size(), 1);
}

// ---- the device, one operation at a time

TEST(DeviceGate, HandsTheDeviceOverInArrivalOrder)
{
    DeviceGate gate;
    gate.acquire();
    std::mutex mutex;
    QList<int> order;
    std::vector<std::jthread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&, i] {
            const DeviceGate::Held held(gate);
            const std::lock_guard lock(mutex);
            order.append(i);
        });
        // The next one starts only once this one stands in line, so the arrival order is known.
        EXPECT_TRUE(qv::test::waitUntil([&] { return gate.waiting() == i + 1; }));
    }
    EXPECT_TRUE(gate.isBusy());
    gate.release();
    threads.clear();
    EXPECT_EQ(order, (QList<int>{0, 1, 2}));
    EXPECT_FALSE(gate.isBusy());
}

// ---- folders listed through MTP

TEST(ImageCaptureBackend, MarkingTheRootListsAndRemembersNothing)
{
    BackendRig rig(BackendRig::seed({}, {{u"DCIM"_qs}}), PhoneKind::android, true);
    rig.open();
    rig.clear();
    ImageCaptureBackendProbe::markMTP(*rig.backend, PhonePath());
    EXPECT_TRUE(rig.sent().isEmpty());
    EXPECT_TRUE(rig.backend->inspect().catalog.isListedByMTP(PhonePath()));
    EXPECT_TRUE(rig.backend->inspect().rememberedMTPFolders.isEmpty());
}

TEST(ImageCaptureBackend, AMarkedFolderIsListedRememberedAndWrittenOnce)
{
    BackendRig rig(BackendRig::seed({}, {{u"DCIM"_qs}}), PhoneKind::android, true);
    rig.open();
    rig.clear();
    const PhonePath dcim({u"Interno"_qs, u"DCIM"_qs});
    ImageCaptureBackendProbe::markMTP(*rig.backend, dcim);
    EXPECT_TRUE(rig.sent().contains(Ops::getObjectHandles));  // listed at once
    EXPECT_EQ(rig.backend->inspect().rememberedMTPFolders, QSet<PhonePath>{dcim});
    EXPECT_EQ(rig.memory().folders(), QList<PhonePath>{dcim});

    // Already remembered: the file is not written again.
    ASSERT_TRUE(QFile::remove(rig.memory().filePath()));
    rig.clear();
    ImageCaptureBackendProbe::markMTP(*rig.backend, dcim);
    EXPECT_FALSE(QFile::exists(rig.memory().filePath()));
    EXPECT_TRUE(rig.sent().isEmpty());  // covered already: no second listing
}

TEST(ImageCaptureBackend, OpeningRestoresRememberedFoldersAndDropsTheUnusable)
{
    BackendRig rig(BackendRig::seed({}, {{u"DCIM"_qs}, {u"Music"_qs}}), PhoneKind::android, true);
    const PhonePath dcim({u"Interno"_qs, u"DCIM"_qs});
    const PhonePath gone({u"Interno"_qs, u"Gone"_qs});
    const PhonePath otherStorage({u"Elsewhere"_qs, u"DCIM"_qs});
    ASSERT_TRUE(rig.memory().save({dcim, gone, otherStorage}));
    rig.open();
    const auto state = rig.backend->inspect();
    EXPECT_EQ(state.rememberedMTPFolders, QSet<PhonePath>{dcim});
    EXPECT_TRUE(state.catalog.isListedByMTP(dcim));
    EXPECT_TRUE(state.catalog.isListedByMTP(gone));  // for this connection still
    EXPECT_FALSE(state.catalog.isListedByMTP(PhonePath({u"Interno"_qs, u"Music"_qs})));
    EXPECT_EQ(rig.memory().folders(), QList<PhonePath>{dcim});
}

TEST(ImageCaptureBackend, AReopenKeepsMTPFoldersOnlyWhileTheStoragesStayTheSame)
{
    BackendRig rig(BackendRig::seed({}, {{u"DCIM"_qs}}));
    const PhonePath dcim({u"Interno"_qs, u"DCIM"_qs});
    rig.open();
    ImageCaptureBackendProbe::markMTP(*rig.backend, dcim);
    rig.backend->close(rig.none);
    rig.open();
    EXPECT_TRUE(rig.backend->inspect().catalog.isListedByMTP(dcim));

    rig.backend->close(rig.none);
    rig.fake->failNextPTP(0x2002, Ops::getStorageInfo);  // the first storage comes back under the default name
    rig.open();
    EXPECT_EQ(rig.backend->inspect().catalog.storages().first().name, test::kDefaultStorage);
    EXPECT_FALSE(rig.backend->inspect().catalog.isListedByMTP(dcim));
}

TEST(ImageCaptureBackend, ADifferentStorageListRestoresFromTheMemoryFile)
{
    BackendRig rig(BackendRig::seed({}, {{u"DCIM"_qs}}), PhoneKind::android, true);
    const PhonePath dcim({u"Interno"_qs, u"DCIM"_qs});
    rig.open();
    ImageCaptureBackendProbe::markMTP(*rig.backend, dcim);
    ImageCaptureBackendProbe::markMTP(*rig.backend, PhonePath());  // not remembered: a mark of this connection
    rig.backend->close(rig.none);
    // The card (second) loses its description; the internal storage keeps its name.
    rig.driver->setPTPHook([](const RecordingCameraDriver::Call& call, const QByteArray&,
                                    const std::optional<QByteArray>&,
                                    CameraDriver&) -> std::optional<Expected<PTPReply, PhoneError>> {
        if (call.operation != Ops::getStorageInfo || call.params.value(0) != test::kCardStorage)
            return std::nullopt;
        return PTPReply{QByteArray(), QByteArray::fromHex("0c0000000300022000000000")};
    });
    rig.clear();
    rig.open();
    const auto state = rig.backend->inspect();
    EXPECT_EQ(state.catalog.storages().last().name, test::kDefaultStorage + u" 2"_qs);
    EXPECT_FALSE(state.catalog.isListedByMTP(PhonePath()));  // forgotten
    EXPECT_TRUE(state.catalog.isListedByMTP(dcim));          // restored from the file
    EXPECT_EQ(state.rememberedMTPFolders, QSet<PhonePath>{dcim});
    EXPECT_TRUE(rig.sent().contains(Ops::getObjectHandles));
}

TEST(ImageCaptureBackend, OpeningLogsItsStoragesAndCapabilities)
{
    BackendRig rig;
    rig.open();
    EXPECT_TRUE(rig.capture.messages(u"app.quorvelle.phones"_qs)
                    .contains(u"aparelho aberto: 2 armazenamento(s), capacidades 127"_qs));
}

}  // namespace
}  // namespace qv::phones
