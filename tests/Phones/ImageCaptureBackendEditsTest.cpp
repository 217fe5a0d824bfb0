#include <QFile>

#include "BackendRig.h"

namespace qv::phones {
namespace {

using phonescore::PhoneError;
using phonescore::PhoneKind;
using phonescore::PhonePath;
using test::BackendRig;
using Ops = phonescore::PTPCodec::Operation;
using Call = RecordingCameraDriver::Call;

const PhonePath kEdDcim({u"Interno"_qs, u"DCIM"_qs});

BackendRig cameraRig(FakeCameraDriver::Seed seed = BackendRig::seed({{{u"DCIM"_qs, u"Camera"_qs, u"a.jpg"_qs}, "a"},
                                                                     {{u"DCIM"_qs, u"b.jpg"_qs}, "bb"}},
                                                                    {{u"Music"_qs}}))
{
    return BackendRig(std::move(seed));
}

void expectError(const auto& result, PhoneError error)
{
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), error);
}

TEST(ImageCaptureBackendEdits, RootsAndStoragesAreRefused)
{
    BackendRig rig = cameraRig();
    rig.open();
    rig.clear();
    expectError(rig.backend->createFolder(u"x"_qs, PhonePath(), rig.none), PhoneError::notFound);
    expectError(rig.backend->createFolder(u"x"_qs, PhonePath({u"SD"_qs}), rig.none), PhoneError::notFound);
    expectError(rig.backend->rename(PhonePath({u"Interno"_qs}), u"x"_qs, rig.none), PhoneError::notFound);
    expectError(rig.backend->rename(PhonePath(), u"x"_qs, rig.none), PhoneError::notFound);
    expectError(rig.backend->delete_(PhonePath({u"Interno"_qs}), rig.none), PhoneError::notFound);
    expectError(rig.backend->move(PhonePath({u"Cartão"_qs}), kEdDcim, rig.none), PhoneError::notFound);
    expectError(rig.backend->move(kEdDcim, PhonePath(), rig.none), PhoneError::notFound);
    expectError(rig.backend->move(kEdDcim, PhonePath({u"SD"_qs}), rig.none), PhoneError::notFound);
    EXPECT_FALSE(rig.sent().contains(Ops::sendObjectInfo));
    EXPECT_FALSE(rig.sent().contains(Ops::moveObject));
}

TEST(ImageCaptureBackendEdits, ACreatedFolderIsListedAtOnceWithoutAsking)
{
    BackendRig rig = cameraRig();
    rig.open();
    const auto created = rig.backend->createFolder(u"Novas"_qs, kEdDcim, rig.none);
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(*created, (phonescore::PhoneObject{kEdDcim.appending(u"Novas"_qs), true, std::nullopt, std::nullopt,
                                                 std::nullopt}));
    EXPECT_TRUE(rig.fake->exists({u"DCIM"_qs, u"Novas"_qs}));
    rig.clear();
    const auto all = rig.backend->listAll(rig.none);
    EXPECT_TRUE(test::findObject(**all, {u"Interno"_qs, u"DCIM"_qs, u"Novas"_qs}));
    EXPECT_TRUE(test::findObject(**all, {u"Interno"_qs, u"DCIM"_qs, u"Camera"_qs, u"a.jpg"_qs}));
    EXPECT_TRUE(rig.driver->calls().isEmpty());
    const auto state = rig.backend->inspect();
    EXPECT_TRUE(state.catalog.isListedByMTP(kEdDcim));
    EXPECT_TRUE(state.catalog.isListedByMTP(kEdDcim.appending(u"Novas"_qs)));
    EXPECT_EQ(state.catalog.handle(kEdDcim.appending(u"Novas"_qs)), rig.handleOf({u"DCIM"_qs, u"Novas"_qs}));
    // Listed through MTP from now on: empty.
    EXPECT_TRUE(rig.backend->list(kEdDcim.appending(u"Novas"_qs), rig.none)->isEmpty());
}

TEST(ImageCaptureBackendEdits, ARenamedFolderCarriesItsSubtreeAndHandle)
{
    BackendRig rig = cameraRig();
    rig.open();
    const quint32 dcimHandle = rig.handleOf({u"DCIM"_qs});
    const auto renamed = rig.backend->rename(kEdDcim, u"Fotos"_qs, rig.none);
    ASSERT_TRUE(renamed.has_value());
    const PhonePath fotos({u"Interno"_qs, u"Fotos"_qs});
    EXPECT_EQ(renamed->path, fotos);
    EXPECT_TRUE(renamed->isFolder);
    EXPECT_TRUE(renamed->modified.has_value());  // a folder without its own date is dated
    EXPECT_TRUE(rig.fake->exists({u"Fotos"_qs, u"Camera"_qs, u"a.jpg"_qs}));
    const auto state = rig.backend->inspect();
    EXPECT_EQ(state.catalog.handle(fotos), dcimHandle);
    EXPECT_FALSE(state.catalog.entry(kEdDcim));
    EXPECT_TRUE(state.catalog.entry(fotos.appending(u"Camera"_qs).appending(u"a.jpg"_qs)));
    const auto all = rig.backend->listAll(rig.none);
    EXPECT_TRUE(test::findObject(**all, {u"Interno"_qs, u"Fotos"_qs, u"Camera"_qs, u"a.jpg"_qs}));
    EXPECT_FALSE(test::findObject(**all, {u"Interno"_qs, u"DCIM"_qs}));

    rig.clear();
    ASSERT_TRUE(rig.backend->download(fotos.appending(u"b.jpg"_qs), rig.folder.filePath(u"b"_qs), rig.none).has_value());
    EXPECT_FALSE(rig.sent().contains(Ops::getObjectHandles));  // the handles came along
}

TEST(ImageCaptureBackendEdits, AMovedFileKeepsItsHandleAndMarksBothFolders)
{
    BackendRig rig = cameraRig();
    rig.open();
    const PhonePath b = kEdDcim.appending(u"b.jpg"_qs);
    const quint32 handle = rig.handleOf({u"DCIM"_qs, u"b.jpg"_qs});
    const PhonePath music({u"Interno"_qs, u"Music"_qs});
    const auto moved = rig.backend->move(b, music, rig.none);
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(*moved, (phonescore::PhoneObject{music.appending(u"b.jpg"_qs), false, 2, std::nullopt, std::nullopt}));
    EXPECT_TRUE(rig.fake->exists({u"Music"_qs, u"b.jpg"_qs}));
    const auto state = rig.backend->inspect();
    EXPECT_EQ(state.catalog.handle(music.appending(u"b.jpg"_qs)), handle);
    EXPECT_TRUE(state.catalog.isListedByMTP(kEdDcim));
    EXPECT_TRUE(state.catalog.isListedByMTP(music));
    const auto dcim = rig.backend->list(kEdDcim, rig.none);
    EXPECT_FALSE(test::findObject(*dcim, {u"Interno"_qs, u"DCIM"_qs, u"b.jpg"_qs}));

    // Into the card: the destination's storage goes with the command.
    const auto carded = rig.backend->move(kEdDcim.appending(u"Camera"_qs), PhonePath({u"Cartão"_qs}), rig.none);
    ASSERT_TRUE(carded.has_value());
    Call last;
    for (const Call& c : rig.driver->calls())
        if (c.operation == Ops::moveObject)
            last = c;
    EXPECT_EQ(last.params.value(1), test::kCardStorage);
    EXPECT_EQ(last.params.value(2), 0xFFFFFFFFu);
}

TEST(ImageCaptureBackendEdits, DeletionTakesTheCatalogueOrThePTPRoute)
{
    BackendRig rig = cameraRig();
    rig.open();
    const PhonePath b = kEdDcim.appending(u"b.jpg"_qs);
    rig.clear();
    ASSERT_TRUE(rig.backend->delete_(b, rig.none).has_value());
    ASSERT_FALSE(rig.driver->calls().isEmpty());
    EXPECT_EQ(rig.driver->calls().first().kind, Call::Kind::delete_);
    EXPECT_EQ(rig.sent(), QList<quint16>{Ops::getStorageInfo});  // only the space read again
    EXPECT_FALSE(rig.fake->exists({u"DCIM"_qs, u"b.jpg"_qs}));
    EXPECT_FALSE(rig.backend->inspect().catalog.isListedByMTP(kEdDcim));  // unmarked
    EXPECT_FALSE(rig.backend->inspect().catalog.entry(b));

    // In a folder listed through MTP: the driver still deletes the file it knows by handle, and the folder is marked.
    const PhonePath camera = kEdDcim.appending(u"Camera"_qs);
    ImageCaptureBackendProbe::markMTP(*rig.backend, camera);
    rig.clear();
    ASSERT_TRUE(rig.backend->delete_(camera.appending(u"a.jpg"_qs), rig.none).has_value());
    EXPECT_TRUE(std::any_of(rig.driver->calls().cbegin(), rig.driver->calls().cend(),
                            [](const Call& c) { return c.kind == Call::Kind::delete_; }));
    EXPECT_FALSE(rig.sent().contains(Ops::deleteObject));
    EXPECT_FALSE(rig.fake->exists({u"DCIM"_qs, u"Camera"_qs, u"a.jpg"_qs}));

    // A folder goes by DeleteObject, and its parent is marked.
    rig.clear();
    ASSERT_TRUE(rig.backend->delete_(PhonePath({u"Interno"_qs, u"Music"_qs}), rig.none).has_value());
    EXPECT_TRUE(rig.sent().contains(Ops::deleteObject));
    EXPECT_FALSE(rig.fake->exists({u"Music"_qs}));
    EXPECT_TRUE(rig.backend->inspect().catalog.isListedByMTP(PhonePath({u"Interno"_qs})));
}

TEST(ImageCaptureBackendEdits, WithoutSingleFileDeletionNothingIsDeleted)
{
    auto seed = BackendRig::seed({{{u"DCIM"_qs, u"b.jpg"_qs}, "bb"}});
    seed.canDeleteOneFile = false;
    BackendRig rig = cameraRig(seed);
    rig.open();
    EXPECT_FALSE(rig.backend->capabilities().contains(phonescore::PhoneCapabilities::delete_));
    expectError(rig.backend->delete_(kEdDcim.appending(u"b.jpg"_qs), rig.none), PhoneError::unsupported);
}

TEST(ImageCaptureBackendEdits, WithoutDeleteObjectOnlyCatalogueFilesGo)
{
    auto seed = BackendRig::seed({{{u"DCIM"_qs, u"a.jpg"_qs}, "a"}, {{u"DCIM"_qs, u"b.jpg"_qs}, "b"}});
    seed.operations.remove(Ops::deleteObject);
    BackendRig rig = cameraRig(seed);
    const quint32 onCard = rig.sneakFile(test::kCardStorage, 0, u"c.jpg"_qs, "c");
    rig.open();
    ASSERT_TRUE(rig.backend->delete_(kEdDcim.appending(u"a.jpg"_qs), rig.none).has_value());
    ImageCaptureBackendProbe::markMTP(*rig.backend, kEdDcim);
    expectError(rig.backend->delete_(kEdDcim.appending(u"b.jpg"_qs), rig.none), PhoneError::unsupported);
    expectError(rig.backend->delete_(PhonePath({u"Cartão"_qs, u"c.jpg"_qs}), rig.none), PhoneError::unsupported);
    EXPECT_TRUE(rig.fake->object(onCard).has_value());
}

TEST(ImageCaptureBackendEdits, MissingCapabilitiesAndRefusalsChangeNothing)
{
    auto seed = BackendRig::seed({{{u"DCIM"_qs, u"b.jpg"_qs}, "bb"}});
    seed.operations.remove(Ops::moveObject);
    BackendRig rig = cameraRig(seed);
    rig.open();
    expectError(rig.backend->move(kEdDcim.appending(u"b.jpg"_qs), PhonePath({u"Cartão"_qs}), rig.none),
                PhoneError::unsupported);
    rig.fake->failNextPTP(0x2009, Ops::setObjectPropValue);
    expectError(rig.backend->rename(kEdDcim.appending(u"b.jpg"_qs), u"c.jpg"_qs, rig.none), PhoneError::notFound);
    EXPECT_TRUE(rig.backend->inspect().catalog.entry(kEdDcim.appending(u"b.jpg"_qs)));
    EXPECT_FALSE(rig.backend->inspect().catalog.isListedByMTP(kEdDcim));
    expectError(rig.backend->rename(kEdDcim.appending(u"b.jpg"_qs), QString(300, u'x'), rig.none),
                PhoneError::invalidName);
    rig.fake->failNextPTP(0x200C, Ops::sendObjectInfo);
    expectError(rig.backend->createFolder(u"x"_qs, kEdDcim, rig.none), PhoneError::noSpace);
}

// The phone stores a name as given and the catalogue reads names as paths: what is no single name is refused here,
// whoever calls, and nothing reaches the phone.
TEST(ImageCaptureBackendEdits, WhatIsNoSingleNameIsRefusedBeforeThePhoneSeesIt)
{
    BackendRig rig = cameraRig();
    rig.open();
    const QString source = rig.folder.filePath(u"fonte"_qs);
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    const QString names[] = {QString(), u"."_qs, u".."_qs, u"a/b"_qs, u"../fora"_qs, QString::fromUtf16(u"nul\0x", 5)};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        rig.clear();
        expectError(rig.backend->upload(source, kEdDcim, name, rig.none), PhoneError::invalidName);
        expectError(rig.backend->rename(kEdDcim.appending(u"b.jpg"_qs), name, rig.none), PhoneError::invalidName);
        expectError(rig.backend->createFolder(name, kEdDcim, rig.none), PhoneError::invalidName);
        EXPECT_TRUE(rig.sent().isEmpty());
    }
    EXPECT_TRUE(rig.backend->inspect().catalog.entry(kEdDcim.appending(u"b.jpg"_qs)));
}

}  // namespace
}  // namespace qv::phones
