#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "BackendRig.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace qv::phones {
namespace {

using phonescore::PhoneError;
using phonescore::PhoneKind;
using phonescore::PhonePath;
using test::BackendRig;
using Ops = phonescore::PTPCodec::Operation;
using Codec = phonescore::PTPCodec;
using Call = RecordingCameraDriver::Call;
using Answer = std::optional<Expected<PTPReply, PhoneError>>;

constexpr quint32 kMiB = 1024 * 1024;

QByteArray dlPattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) % 256);
    return bytes;
}

QByteArray okResponse()
{
    return QByteArray::fromHex("0c0000000300012000000000");
}

std::optional<QByteArray> contentsOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// The partial reads the backend asked for: (operation, offset, length).
QList<std::tuple<quint16, quint64, quint32>> partialReads(const BackendRig& rig)
{
    QList<std::tuple<quint16, quint64, quint32>> reads;
    for (const Call& c : rig.driver->calls()) {
        if (c.operation == Ops::getPartialObject)
            reads.append({c.operation, c.params.value(1), c.params.value(2)});
        else if (c.operation == Ops::getPartialObject64)
            reads.append(
                {c.operation, quint64(c.params.value(1)) | quint64(c.params.value(2)) << 32, c.params.value(3)});
    }
    return reads;
}

// A phone whose card holds `name` with `contents`, listed through MTP only.
struct CardFile {
    BackendRig rig;
    quint32 handle = 0;
    PhonePath path;
    QString destination;

    explicit CardFile(const QByteArray& contents, FakeCameraDriver::Seed seed = BackendRig::seed())
        : rig(std::move(seed))
    {
        handle = rig.sneakFile(test::kCardStorage, 0, u"clip.mp4"_qs, contents);
        rig.open();
        path = PhonePath({u"Cartão"_qs, u"clip.mp4"_qs});
        destination = rig.folder.filePath(u"saída ç.bin"_qs);
        rig.clear();
    }
};

TEST(ImageCaptureBackendDownload, CatalogueFilesGoThroughTheDriverEvenInMTPFolders)
{
    BackendRig rig(BackendRig::seed({{{u"DCIM"_qs, u"a.jpg"_qs}, "jpeg bytes"}}));
    rig.open();
    const QString to = rig.folder.filePath(u"a.jpg"_qs);
    const PhonePath file({u"Interno"_qs, u"DCIM"_qs, u"a.jpg"_qs});
    rig.clear();
    ASSERT_TRUE(rig.backend->download(file, to, rig.none).has_value());
    EXPECT_EQ(contentsOf(to), QByteArray("jpeg bytes"));
    ASSERT_EQ(rig.driver->calls().size(), 1);
    EXPECT_EQ(rig.driver->calls().first().kind, Call::Kind::download);

    ImageCaptureBackendProbe::markMTP(*rig.backend, file.parent().value());
    rig.clear();
    ASSERT_TRUE(rig.backend->download(file, to, rig.none).has_value());
    EXPECT_EQ(rig.driver->calls().last().kind, Call::Kind::download);  // the handle matched the catalogue's item
    EXPECT_TRUE(QDir(rig.staging()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// The phone's file grew behind the catalogue's back: what the driver fetched is not the catalogue's object, so it
// never reaches the destination, as on the MTP route.
TEST(ImageCaptureBackendDownload, ACatalogueFileOfAnotherSizeThanItsObjectFailsAndReachesNoDestination)
{
    BackendRig rig(BackendRig::seed({{{u"DCIM"_qs, u"a.jpg"_qs}, "jpeg bytes"}}));
    rig.open();
    const quint32 handle = rig.handleOf({u"DCIM"_qs, u"a.jpg"_qs});
    const auto params = Codec::partialParams(handle, 10, 5);
    ASSERT_EQ(rig.raw(Ops::beginEditObject, {handle}), Codec::Response::ok);
    ASSERT_EQ(rig.raw(Ops::sendPartialObject, {params.begin(), params.end()}, QByteArray("more!")),
              Codec::Response::ok);
    ASSERT_EQ(rig.raw(Ops::endEditObject, {handle}), Codec::Response::ok);
    const QString to = rig.folder.filePath(u"a.jpg"_qs);
    const auto r = rig.backend->download(PhonePath({u"Interno"_qs, u"DCIM"_qs, u"a.jpg"_qs}), to, rig.none);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), PhoneError::unknown);
    EXPECT_FALSE(QFile::exists(to));
    EXPECT_TRUE(QDir(rig.staging()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_TRUE(rig.capture.messages(u"app.quorvelle.phones"_qs)
                    .contains(u"arquivo do catálogo baixado com outro tamanho que o do objeto"_qs));
}

TEST(ImageCaptureBackendDownload, PathsWithoutARouteAreNotFound)
{
    BackendRig iPhone(BackendRig::seed({{{u"DCIM"_qs, u"a.jpg"_qs}, "a"}}), PhoneKind::iPhone);
    iPhone.open();
    const QString to = iPhone.folder.filePath(u"x"_qs);
    for (const PhonePath& path : {PhonePath({test::kDefaultStorage, u"DCIM"_qs, u"nope.jpg"_qs}),
                                  PhonePath({test::kDefaultStorage}), PhonePath()}) {
        const auto r = iPhone.backend->download(path, to, iPhone.none);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), PhoneError::notFound);
    }
    EXPECT_FALSE(QFile::exists(to));
}

TEST(ImageCaptureBackendDownload, MTPFilesAreReadInChunksOfEightMiB)
{
    const QByteArray contents = dlPattern(10 * kMiB);
    CardFile card(contents);
    ASSERT_TRUE(card.rig.backend->download(card.path, card.destination, card.rig.none).has_value());
    EXPECT_EQ(contentsOf(card.destination), contents);
    EXPECT_EQ(partialReads(card.rig),
              (QList<std::tuple<quint16, quint64, quint32>>{{Ops::getPartialObject, 0, 8 * kMiB},
                                                            {Ops::getPartialObject, 8 * kMiB, 2 * kMiB}}));
}

TEST(ImageCaptureBackendDownload, AShortAnswerContinuesWhereItStopped)
{
    const QByteArray contents = dlPattern(10 * kMiB);
    CardFile card(contents);
    bool first = true;
    card.rig.driver->setPTPHook([&](const Call& call, const QByteArray& command, const std::optional<QByteArray>& out,
                                    CameraDriver& inner) -> Answer {
        if (call.operation != Ops::getPartialObject || !first)
            return std::nullopt;
        first = false;
        auto reply = inner.sendPTP(command, out, {});
        reply->data.truncate(5 * kMiB);
        return reply;
    });
    ASSERT_TRUE(card.rig.backend->download(card.path, card.destination, card.rig.none).has_value());
    EXPECT_EQ(contentsOf(card.destination), contents);
    EXPECT_EQ(partialReads(card.rig),
              (QList<std::tuple<quint16, quint64, quint32>>{{Ops::getPartialObject, 0, 8 * kMiB},
                                                            {Ops::getPartialObject, 5 * kMiB, 5 * kMiB}}));
}

struct BadAnswerCase {
    const char* name;
    qsizetype extra;  // bytes added to (positive) or kept of (zero: none) the phone's answer
};

class BadPartialAnswer : public ::testing::TestWithParam<BadAnswerCase> {};

// A phone that answers nothing, or more than was asked, ends the download: a file longer than the object or a
// loop that never ends are both worse than an error.
TEST_P(BadPartialAnswer, FailsTheDownload)
{
    CardFile card(dlPattern(100));
    const qsizetype extra = GetParam().extra;
    card.rig.driver->setPTPHook([extra](const Call& call, const QByteArray& command,
                                        const std::optional<QByteArray>& out, CameraDriver& inner) -> Answer {
        if (call.operation != Ops::getPartialObject)
            return std::nullopt;
        auto reply = inner.sendPTP(command, out, {});
        if (extra == 0)
            reply->data.clear();
        else
            reply->data.append(QByteArray(extra, 'X'));
        return reply;
    });
    const auto r = card.rig.backend->download(card.path, card.destination, card.rig.none);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), PhoneError::unknown);
    EXPECT_EQ(partialReads(card.rig).size(), 1);  // not asked again
    EXPECT_LE(contentsOf(card.destination).value_or(QByteArray()).size(), 100);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadPartialAnswer,
                         ::testing::Values(BadAnswerCase{"empty", 0}, BadAnswerCase{"oneByteTooMany", 1},
                                           BadAnswerCase{"twiceTheObject", 100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageCaptureBackendDownload, AnEmptyObjectNeedsNoRead)
{
    CardFile card{QByteArray()};
    {
        QFile old(card.destination);  // an older file is replaced
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ASSERT_TRUE(card.rig.backend->download(card.path, card.destination, card.rig.none).has_value());
    EXPECT_EQ(contentsOf(card.destination), QByteArray());
    EXPECT_TRUE(partialReads(card.rig).isEmpty());
}

// The phone claims a size it cannot tell in ObjectInfo and answers ObjectSize with `size`.
void claimSize(BackendRig& rig, quint32 handle, quint64 size)
{
    rig.driver->setPTPHook([handle, size](const Call& call, const QByteArray& command,
                                          const std::optional<QByteArray>& out, CameraDriver& inner) -> Answer {
        if (call.params.value(0) != handle)
            return std::nullopt;
        if (call.operation == Ops::getObjectInfo) {
            auto reply = inner.sendPTP(command, out, {});
            auto info = Codec::decodeObjectInfo(reply->data);
            info->compressedSize = 0xFFFFFFFF;
            reply->data = *Codec::encodeObjectInfo(*info);
            return reply;
        }
        if (call.operation == Ops::getObjectPropValue) {
            QByteArray data;
            for (int i = 0; i < 8; ++i)
                data.append(char((size >> (8 * i)) & 0xFF));
            return PTPReply{data, okResponse()};
        }
        if (call.operation == Ops::getPartialObject && call.params.value(1) > 0)
            return PTPReply{QByteArray(), QByteArray::fromHex("0c0000000300192000000000")};  // busy: stop here
        return std::nullopt;
    });
}

TEST(ImageCaptureBackendDownload, SizesThePhoneCannotReachAreRefusedBeforeTheDestinationExists)
{
    constexpr quint64 fiveGiB = quint64(5) << 30;
    auto seed = BackendRig::seed();
    seed.operations.remove(Ops::getPartialObject64);
    CardFile card(dlPattern(9 * kMiB), seed);
    claimSize(card.rig, card.handle, fiveGiB);
    const auto r = card.rig.backend->download(card.path, card.destination, card.rig.none);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), PhoneError::unsupported);
    EXPECT_FALSE(QFile::exists(card.destination));

    auto blind = BackendRig::seed();
    blind.operations.remove(Ops::getObjectPropValue);
    CardFile unsized(dlPattern(10), blind);
    claimSize(unsized.rig, unsized.handle, 10);
    const auto unknownSize = unsized.rig.backend->download(unsized.path, unsized.destination, unsized.rig.none);
    ASSERT_FALSE(unknownSize);
    EXPECT_EQ(unknownSize.error(), PhoneError::unsupported);
    EXPECT_FALSE(QFile::exists(unsized.destination));
}

TEST(ImageCaptureBackendDownload, ReadsPastFourGiBSwitchToTheSixtyFourBitRead)
{
    constexpr quint64 fiveGiB = quint64(5) << 30;
    CardFile card(dlPattern(9 * kMiB));
    claimSize(card.rig, card.handle, fiveGiB);
    const auto r = card.rig.backend->download(card.path, card.destination, card.rig.none);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), PhoneError::busy);  // the phone stopped answering after the first chunk
    EXPECT_EQ(partialReads(card.rig).first(), std::make_tuple(Ops::getPartialObject, quint64(0), 8 * kMiB));

    // A range ending at 2^32 or beyond goes by the 64-bit read, one ending below it by the 32-bit one.
    card.rig.driver->setPTPHook({});
    card.rig.clear();
    (void)ImageCaptureBackendProbe::readPartial(*card.rig.backend, card.handle, 0xFFFFFF00ull - 8 * kMiB, 8 * kMiB);
    (void)ImageCaptureBackendProbe::readPartial(*card.rig.backend, card.handle, 0xFFFFFF00ull, 0x100);
    (void)ImageCaptureBackendProbe::readPartial(*card.rig.backend, card.handle, 0x100000000ull, 16);
    EXPECT_EQ(partialReads(card.rig),
              (QList<std::tuple<quint16, quint64, quint32>>{{Ops::getPartialObject, 0xFFFFFF00ull - 8 * kMiB, 8 * kMiB},
                                                            {Ops::getPartialObject64, 0xFFFFFF00ull, 0x100},
                                                            {Ops::getPartialObject64, 0x100000000ull, 16}}));
}

TEST(ImageCaptureBackendDownload, WithoutPartialReadsTheWholeObjectIsFetched)
{
    auto seed = BackendRig::seed();
    seed.operations.remove(Ops::getPartialObject);
    seed.operations.remove(Ops::getPartialObject64);
    CardFile card(dlPattern(3000), seed);
    ASSERT_TRUE(card.rig.backend->download(card.path, card.destination, card.rig.none).has_value());
    EXPECT_EQ(contentsOf(card.destination), dlPattern(3000));
    EXPECT_TRUE(card.rig.sent().contains(Ops::getObject));

    // An object that arrives with another length than its ObjectInfo gave is no download.
    card.rig.driver->setPTPHook([](const Call& call, const QByteArray& command, const std::optional<QByteArray>& out,
                                   CameraDriver& inner) -> Answer {
        if (call.operation != Ops::getObject)
            return std::nullopt;
        auto reply = inner.sendPTP(command, out, {});
        reply->data.append("tail");
        return reply;
    });
    const auto longer = card.rig.backend->download(card.path, card.destination, card.rig.none);
    ASSERT_FALSE(longer);
    EXPECT_EQ(longer.error(), PhoneError::unknown);
}

TEST(ImageCaptureBackendDownload, AFolderIsNoDownload)
{
    BackendRig rig;
    rig.sneakFolder(test::kCardStorage, 0, u"Dir"_qs);
    rig.open();
    const auto r = rig.backend->download(PhonePath({u"Cartão"_qs, u"Dir"_qs}), rig.folder.filePath(u"d"_qs), rig.none);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), PhoneError::notFound);
}

// Names the phone gives its files are metadata: one that climbs out of its folder, names an absolute path or the
// folder itself still lands at the destination and nowhere else.
TEST(ImageCaptureBackendDownload, HostileCatalogueNamesWriteOnlyTheDestination)
{
    const QStringList names{u".."_qs, u"../../escape"_qs, u"/tmp/abs-escape"_qs, u"."_qs, u"a/b"_qs};
    QMap<QStringList, QByteArray> files;
    for (const QString& n : names)
        files.insert({u"DCIM"_qs, n}, ("content of " + n).toUtf8());
    BackendRig rig(BackendRig::seed(files));
    rig.open();
    const auto around = [&rig] {
        QStringList names = QDir(rig.folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        names.removeAll(u"staging"_qs);
        return names;
    };
    const QStringList before = around();
    for (const QString& n : names) {
        const QString to = rig.folder.filePath(u"out"_qs);
        const auto r = rig.backend->download(PhonePath({u"Interno"_qs, u"DCIM"_qs, n}), to, rig.none);
        ASSERT_TRUE(r.has_value()) << n.toStdString();
        EXPECT_EQ(contentsOf(to), ("content of " + n).toUtf8());
        ASSERT_TRUE(QFile::remove(to));
        EXPECT_EQ(around(), before);
        EXPECT_TRUE(QDir(rig.staging()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    }
    EXPECT_FALSE(QFile::exists(u"/tmp/abs-escape"_qs));
}

TEST(ImageCaptureBackendDownload, ADestinationOfNonUTF8BytesIsWritten)
{
    BackendRig rig(BackendRig::seed({{{u"a.jpg"_qs}, "bytes"}}));
    rig.open();
    const QByteArray native = qv::FileNameCodec::encode(rig.folder.path()) + "/caf\xE9\n.jpg";
    const QString to = FileNameCodec::decode(native);
    ASSERT_TRUE(rig.backend->download(PhonePath({u"Interno"_qs, u"a.jpg"_qs}), to, rig.none).has_value());
    EXPECT_EQ(::access(native.constData(), F_OK), 0);
}

TEST(ImageCaptureBackendDownload, ThumbnailsComeFromTheCatalogueOnly)
{
    BackendRig rig(BackendRig::seed({{{u"DCIM"_qs, u"a.jpg"_qs}, "a"}}));
    rig.fake->setThumbnail("thumb", {u"DCIM"_qs, u"a.jpg"_qs});
    rig.sneakFile(test::kCardStorage, 0, u"b.jpg"_qs, "b");
    rig.open();
    const PhonePath a({u"Interno"_qs, u"DCIM"_qs, u"a.jpg"_qs});
    EXPECT_EQ(*rig.backend->thumbnail(a, 128, rig.none), QByteArray("thumb"));
    ImageCaptureBackendProbe::markMTP(*rig.backend, a.parent().value());
    EXPECT_EQ(*rig.backend->thumbnail(a, 128, rig.none), QByteArray("thumb"));  // by its known handle

    ASSERT_TRUE(rig.backend->list(PhonePath({u"Cartão"_qs}), rig.none).has_value());
    rig.clear();
    EXPECT_EQ(*rig.backend->thumbnail(PhonePath({u"Cartão"_qs, u"b.jpg"_qs}), 128, rig.none), std::nullopt);
    EXPECT_EQ(*rig.backend->thumbnail(PhonePath({u"Cartão"_qs, u"unknown.jpg"_qs}), 128, rig.none), std::nullopt);
    EXPECT_EQ(*rig.backend->thumbnail(PhonePath({u"Interno"_qs}), 128, rig.none), std::nullopt);
    EXPECT_TRUE(rig.driver->calls().isEmpty());
}

TEST(ImageCaptureBackendDownload, TheExactReadWantsEveryByte)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"source"_qs);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0123456789");
    file.close();
    const int fd = ::open(qv::FileNameCodec::encode(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(*ImageCaptureBackendProbe::read(fd, 4), QByteArray("0123"));
    EXPECT_EQ(*ImageCaptureBackendProbe::read(fd, 6), QByteArray("456789"));
    const auto atEnd = ImageCaptureBackendProbe::read(fd, 1);
    ASSERT_FALSE(atEnd);
    EXPECT_EQ(atEnd.error(), PhoneError::unknown);
    ::lseek(fd, 8, SEEK_SET);
    const auto shortRead = ImageCaptureBackendProbe::read(fd, 4);
    ASSERT_FALSE(shortRead);
    EXPECT_EQ(shortRead.error(), PhoneError::unknown);
    ::close(fd);
}

}  // namespace
}  // namespace qv::phones
