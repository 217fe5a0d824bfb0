#include <condition_variable>
#include <thread>

#include "BackendRig.h"
#include "Common/WaitUntil.h"

namespace qv::phones {
namespace {

using phonescore::PhoneError;
using phonescore::PhoneKind;
using phonescore::PhoneObject;
using phonescore::PhonePath;
using test::BackendRig;
using test::findObject;
using Ops = phonescore::PTPCodec::Operation;
using Codec = phonescore::PTPCodec;
using Call = RecordingCameraDriver::Call;

using Hook = std::function<void(Codec::ObjectInfo&)>;

// Rewrites the ObjectInfo the phone gives for one handle.
void rewriteObjectInfo(BackendRig& rig, quint32 handle, Hook change)
{
    rig.driver->setPTPHook([handle, change](const Call& call, const QByteArray& command,
                                            const std::optional<QByteArray>& out,
                                            CameraDriver& inner) -> std::optional<Expected<PTPReply, PhoneError>> {
        if (call.operation != Ops::getObjectInfo || call.params.value(0) != handle)
            return std::nullopt;
        auto reply = inner.sendPTP(command, out, {});
        auto info = Codec::decodeObjectInfo(reply->data);
        change(*info);
        reply->data = *Codec::encodeObjectInfo(*info);
        return reply;
    });
}

TEST(ImageCaptureBackendListing, TheRootListsTheStoragesWithoutAsking)
{
    BackendRig rig;
    EXPECT_TRUE(rig.backend->list(PhonePath(), rig.none)->isEmpty());
    rig.open();
    rig.clear();
    const auto root = rig.backend->list(PhonePath(), rig.none);
    EXPECT_EQ(test::pathsOf(*root), (QList<QStringList>{{u"Interno"_qs}, {u"Cartão"_qs}}));
    EXPECT_TRUE(rig.driver->calls().isEmpty());
}

TEST(ImageCaptureBackendListing, TheSecondStorageIsListedThroughMTP)
{
    BackendRig rig;
    const quint32 music = rig.sneakFolder(test::kCardStorage, 0, u"Music"_qs);
    rig.sneakFile(test::kCardStorage, music, u"a.mp3"_qs, QByteArray(1234, 'm'));
    rig.open();
    rig.clear();
    const auto card = rig.backend->list(PhonePath({u"Cartão"_qs}), rig.none);
    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(test::pathsOf(*card), (QList<QStringList>{{u"Cartão"_qs, u"Music"_qs}}));
    EXPECT_TRUE(card->first().isFolder);
    EXPECT_EQ(rig.sent().first(), Ops::getObjectHandles);
    const auto songs = rig.backend->list(PhonePath({u"Cartão"_qs, u"Music"_qs}), rig.none);
    ASSERT_TRUE(songs.has_value());
    ASSERT_EQ(songs->size(), 1);
    EXPECT_EQ(songs->first().size, 1234);
    EXPECT_FALSE(songs->first().isFolder);
}

TEST(ImageCaptureBackendListing, AMarkedFolderIsListedThroughMTPAndTheCatalogueOtherwise)
{
    BackendRig rig(BackendRig::seed({{{u"DCIM"_qs, u"x.jpg"_qs}, QByteArray(10, 'x')}}));
    rig.open();
    const PhonePath dcim({u"Interno"_qs, u"DCIM"_qs});
    rig.sneakFile(test::kPhoneStorage, rig.handleOf({u"DCIM"_qs}), u"new.jpg"_qs, QByteArray(3, 'n'));
    rig.clear();
    EXPECT_EQ(test::pathsOf(*rig.backend->list(dcim, rig.none)),
              (QList<QStringList>{{u"Interno"_qs, u"DCIM"_qs, u"x.jpg"_qs}}));
    EXPECT_TRUE(rig.sent().isEmpty());  // from the catalogue

    ImageCaptureBackendProbe::markMTP(*rig.backend, dcim);
    const auto listed = rig.backend->list(dcim, rig.none);
    EXPECT_EQ(test::pathsOf(*listed), (QList<QStringList>{{u"Interno"_qs, u"DCIM"_qs, u"x.jpg"_qs},
                                                          {u"Interno"_qs, u"DCIM"_qs, u"new.jpg"_qs}}));
    EXPECT_TRUE(rig.sent().contains(Ops::getObjectHandles));
}

TEST(ImageCaptureBackendListing, UnknownFoldersAreTriedThroughMTPOnlyOnAndroid)
{
    BackendRig iPhone(BackendRig::seed(), PhoneKind::iPhone);
    iPhone.open();
    const auto refused = iPhone.backend->list(PhonePath({test::kDefaultStorage, u"Nope"_qs}), iPhone.none);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), PhoneError::notFound);

    BackendRig android;
    android.open();
    android.sneakFolder(test::kPhoneStorage, 0, u"Later"_qs);
    const auto later = android.backend->list(PhonePath({u"Interno"_qs, u"Later"_qs}), android.none);
    ASSERT_TRUE(later.has_value());
    EXPECT_TRUE(later->isEmpty());
    const auto nope = android.backend->list(PhonePath({u"Interno"_qs, u"Nope"_qs}), android.none);
    ASSERT_FALSE(nope);
    EXPECT_EQ(nope.error(), PhoneError::notFound);
    const auto noStorage = android.backend->list(PhonePath({u"SD"_qs}), android.none);
    ASSERT_FALSE(noStorage);
    EXPECT_EQ(noStorage.error(), PhoneError::notFound);
}

struct SizeCase {
    const char* name;
    bool objectSizeProperty;  // the phone offers GetObjectPropValue
    bool twin;                // the file is in the catalogue too
    std::optional<qint64> expected;
};

class UnstatedSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(UnstatedSize, ComesFromObjectSizeOrTheCatalogueTwin)
{
    const SizeCase& c = GetParam();
    auto seed = BackendRig::seed({{{u"DCIM"_qs, u"x.jpg"_qs}, QByteArray(10, 'x')}});
    if (!c.objectSizeProperty)
        seed.operations.remove(Ops::getObjectPropValue);
    BackendRig rig(seed);
    rig.open();
    const quint32 dcimHandle = rig.handleOf({u"DCIM"_qs});
    const quint32 file = c.twin ? rig.handleOf({u"DCIM"_qs, u"x.jpg"_qs})
                                : rig.sneakFile(test::kPhoneStorage, dcimHandle, u"y.jpg"_qs, QByteArray(7, 'y'));
    rewriteObjectInfo(rig, file, [](Codec::ObjectInfo& info) { info.compressedSize = 0xFFFFFFFF; });
    const PhonePath dcim({u"Interno"_qs, u"DCIM"_qs});
    ImageCaptureBackendProbe::markMTP(*rig.backend, dcim);
    const auto listed = rig.backend->list(dcim, rig.none);
    const auto object = findObject(*listed, {u"Interno"_qs, u"DCIM"_qs, c.twin ? u"x.jpg"_qs : u"y.jpg"_qs});
    ASSERT_TRUE(object);
    EXPECT_EQ(object->size, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnstatedSize,
                         ::testing::Values(SizeCase{"fromObjectSize", true, false, 7},
                                           SizeCase{"fromTheTwin", false, true, 10},
                                           SizeCase{"unknownWithoutEither", false, false, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageCaptureBackendListing, FoldersWithoutDatesTakeTheNewestBelowOrTheLoadTime)
{
    BackendRig rig;
    const quint32 sub = rig.sneakFolder(test::kCardStorage, 0, u"Sub"_qs);
    const quint32 file = rig.sneakFile(test::kCardStorage, sub, u"a.txt"_qs, "abc");
    rig.open();
    const auto loadedAt = rig.backend->inspect().catalog.readAt();
    rewriteObjectInfo(rig, file, [](Codec::ObjectInfo& info) { info.modificationDate = u"20240102T030405Z"_qs; });
    const PhonePath card({u"Cartão"_qs});
    EXPECT_EQ(rig.backend->list(card, rig.none)->first().modified, loadedAt);
    const auto inside = rig.backend->list(card.appending(u"Sub"_qs), rig.none);
    const auto stamp = Codec::decodeDate(u"20240102T030405Z"_qs);
    EXPECT_EQ(inside->first().modified, stamp);
    EXPECT_EQ(rig.backend->list(card, rig.none)->first().modified, stamp);
}

// A phone may list two objects under one name, or under names that differ only in their normalization: each is an
// object of its own, the one of the lower handle at the plain path and the other marked with its handle, whatever
// order the phone lists them in.
TEST(ImageCaptureBackendListing, ChildrenOfOneNameAreObjectsOfTheirOwn)
{
    BackendRig rig;
    const quint32 a = rig.sneakFile(test::kCardStorage, 0, u"a"_qs, "first");
    const quint32 b = rig.sneakFile(test::kCardStorage, 0, u"b"_qs, "second!");
    const quint32 composed = rig.sneakFile(test::kCardStorage, 0, u"caf\u00e9.txt"_qs, "8 bytes!");
    const quint32 decomposed = rig.sneakFile(test::kCardStorage, 0, u"cafe\u0301.txt"_qs, "ten bytes!");
    ASSERT_EQ(rig.raw(Ops::setObjectPropValue, {b, Codec::objectFileNameProperty}, *Codec::encodeString(u"a"_qs)),
              0x2001);
    ASSERT_LT(a, b);
    ASSERT_LT(composed, decomposed);
    rig.open();
    const PhonePath card({u"Cartão"_qs});
    const PhonePath plainA = card.appending(u"a"_qs);
    const PhonePath markedB = card.appending(u"a"_qs, b);
    const PhonePath plainCafe = card.appending(u"caf\u00e9.txt"_qs);
    const PhonePath markedCafe = card.appending(u"cafe\u0301.txt"_qs, decomposed);
    const std::pair<PhonePath, quint32> resolved[] = {
        {plainA, a}, {markedB, b}, {plainCafe, composed}, {markedCafe, decomposed}};
    for (const auto& [path, handle] : resolved)
        EXPECT_EQ(ImageCaptureBackendProbe::resolveHandle(*rig.backend, path), handle) << handle;
    EXPECT_FALSE(ImageCaptureBackendProbe::resolveHandle(*rig.backend, card.appending(u"a"_qs, 999)));

    const auto listed = rig.backend->list(card, rig.none);
    ASSERT_TRUE(listed.has_value());
    ASSERT_EQ(listed->size(), 4);
    const std::tuple<PhonePath, QString, qint64> expected[] = {{plainA, u"a"_qs, 5},
                                                               {markedB, u"a"_qs, 7},
                                                               {plainCafe, u"caf\u00e9.txt"_qs, 8},
                                                               {markedCafe, u"cafe\u0301.txt"_qs, 10}};
    for (const auto& [path, name, size] : expected) {
        const auto object =
            std::find_if(listed->cbegin(), listed->cend(), [&path](const PhoneObject& o) { return o.path == path; });
        ASSERT_NE(object, listed->cend()) << name.toStdString();
        EXPECT_EQ(object->path.name(), name);
        EXPECT_EQ(object->size, size);
    }

    // Each is read and deleted alone.
    const QString local = rig.folder.filePath(u"out"_qs);
    const auto downloaded = [&](const PhonePath& path) {
        QFile file(local);
        return rig.backend->download(path, local, rig.none) && file.open(QIODevice::ReadOnly) ? file.readAll()
                                                                                              : QByteArray();
    };
    EXPECT_EQ(downloaded(markedCafe), QByteArray("ten bytes!"));
    ASSERT_TRUE(rig.backend->delete_(markedCafe, rig.none).has_value());
    EXPECT_FALSE(rig.fake->object(decomposed));
    EXPECT_TRUE(rig.fake->object(composed));
    EXPECT_EQ(downloaded(plainCafe), QByteArray("8 bytes!"));
}

TEST(ImageCaptureBackendListing, ListAllAnswersNothingEmptyOrTheSortedCatalogue)
{
    {
        BackendRig staleWhileClosed;
        staleWhileClosed.fake->revealCatalog(false);
        EXPECT_EQ(*staleWhileClosed.backend->listAll(staleWhileClosed.none), std::nullopt);
    }
    {
        BackendRig readyButNotLoaded;
        readyButNotLoaded.fake->becomeReady();
        EXPECT_EQ(*readyButNotLoaded.backend->listAll(readyButNotLoaded.none), std::nullopt);
    }
    {
        BackendRig nothing;
        const auto all = nothing.backend->listAll(nothing.none);
        ASSERT_TRUE(all->has_value());
        EXPECT_TRUE((*all)->isEmpty());
    }
    BackendRig rig(BackendRig::seed({{{u"A"_qs, u"z.txt"_qs}, "z"}, {{u"A.txt"_qs}, "t"}, {{u"B"_qs, u"b"_qs}, "b"}},
                                    {{u"A"_qs, u"x"_qs}}));
    rig.open();
    const auto all = rig.backend->listAll(rig.none);
    ASSERT_TRUE(all->has_value());
    const QList<QStringList> expected{{u"Cartão"_qs},
                                      {u"Interno"_qs},
                                      {u"Interno"_qs, u"A"_qs},
                                      {u"Interno"_qs, u"A"_qs, u"x"_qs},
                                      {u"Interno"_qs, u"A"_qs, u"z.txt"_qs},
                                      {u"Interno"_qs, u"A.txt"_qs},
                                      {u"Interno"_qs, u"B"_qs},
                                      {u"Interno"_qs, u"B"_qs, u"b"_qs}};
    EXPECT_EQ(test::pathsOf(**all), expected);

    // A moved generation reloads; an unmoved one does not.
    const int snapshots = rig.fake->snapshots();
    (void)rig.backend->listAll(rig.none);
    EXPECT_EQ(rig.fake->snapshots(), snapshots);
    rig.fake->catalogDidChange();
    (void)rig.backend->listAll(rig.none);
    EXPECT_EQ(rig.fake->snapshots(), snapshots + 1);
}

TEST(ImageCaptureBackendListing, AStaleCatalogueIsFetchedAgainBeforeAListing)
{
    BackendRig rig(BackendRig::seed({}, {{u"DCIM"_qs}}));
    rig.open();
    rig.fake->hideCatalog();
    rig.fake->revealCatalog(false);  // stale now
    const int opens = rig.fake->opens();
    ASSERT_TRUE(rig.backend->list(PhonePath({u"Interno"_qs}), rig.none).has_value());
    EXPECT_EQ(rig.fake->opens(), opens + 1);
    rig.fake->revealCatalog(false);
    rig.fake->failOpen(PhoneError::disconnected);
    const auto failed = rig.backend->list(PhonePath({u"Interno"_qs}), rig.none);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), PhoneError::disconnected);
}

// Three listings ask for the device while an open holds it: each runs whole, in the order they asked.
TEST(ImageCaptureBackendListing, OperationsNeverInterleaveAndRunInArrivalOrder)
{
    BackendRig rig;
    QList<quint32> folders;
    for (const QString& name : {u"F1"_qs, u"F2"_qs, u"F3"_qs}) {
        const quint32 f = rig.sneakFolder(test::kCardStorage, 0, name);
        rig.sneakFile(test::kCardStorage, f, u"one"_qs, "1");
        rig.sneakFile(test::kCardStorage, f, u"two"_qs, "22");
        folders.append(f);
    }
    rig.open();
    rig.clear();

    std::mutex mutex;
    std::condition_variable released;
    bool holding = true;
    rig.driver->setBeforeCall([&](const Call& call) {
        if (call.kind != Call::Kind::open)
            return;
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return !holding; });
    });
    std::vector<std::jthread> threads;
    threads.emplace_back([&] { EXPECT_TRUE(rig.backend->open({}).has_value()); });
    ASSERT_TRUE(qv::test::waitUntil([&] { return !rig.driver->calls().isEmpty(); }));  // the open holds the device
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&rig, i] {
            const auto listed =
                rig.backend->list(PhonePath({u"Cartão"_qs, QStringLiteral("F%1").arg(i + 1)}), {});
            EXPECT_EQ(listed ? listed->size() : -1, 2);
        });
        EXPECT_TRUE(qv::test::waitUntil([&] { return rig.backend->waitingOperations() == i + 1; }));
    }
    {
        const std::lock_guard lock(mutex);
        holding = false;
    }
    released.notify_all();
    threads.clear();

    // The record splits into runs of one thread each; no thread has two runs.
    const QList<Call> calls = rig.driver->calls();
    QList<QList<Call>> runs;
    for (const Call& call : calls) {
        if (runs.isEmpty() || runs.last().first().thread != call.thread)
            runs.append(QList<Call>());
        runs.last().append(call);
    }
    ASSERT_EQ(runs.size(), 4);
    EXPECT_EQ(runs[0].first().kind, Call::Kind::open);
    for (int i = 0; i < 3; ++i) {
        const bool listsItsFolder = std::any_of(runs[i + 1].cbegin(), runs[i + 1].cend(), [&](const Call& c) {
            return c.operation == Ops::getObjectHandles && c.params.value(2) == folders[i];
        });
        EXPECT_TRUE(listsItsFolder) << "run " << i + 1;
        EXPECT_NE(runs[i + 1].first().kind, Call::Kind::open);
    }
}

}  // namespace
}  // namespace qv::phones
