#include <fcntl.h>
#include <unistd.h>

#include <QFile>

#include "BackendRig.h"
#include "Platform/FileNameCodec.h"

namespace qv::phones {
namespace {

using phonescore::PhoneError;
using phonescore::PhoneKind;
using phonescore::PhonePath;
using phonescore::UploadLimits;
using test::BackendRig;
using Ops = phonescore::PTPCodec::Operation;
using Codec = phonescore::PTPCodec;
using Call = RecordingCameraDriver::Call;
using Answer = std::optional<Expected<PTPReply, PhoneError>>;

const QByteArray kGeneralError = QByteArray::fromHex("0c0000000300022000000000");

QByteArray upPattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

QString localFile(const BackendRig& rig, const QString& name, const QByteArray& contents)
{
    const QString path = rig.folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
    return path;
}

// A sparse local file of `size` zero bytes.
QString sparseFile(const BackendRig& rig, const QString& name, qint64 size)
{
    const QString path = rig.folder.filePath(name);
    const int fd = ::open(qv::FileNameCodec::encode(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, off_t(size)), 0);
    ::close(fd);
    return path;
}

QList<Call> ptpCalls(const BackendRig& rig)
{
    QList<Call> calls;
    for (const Call& c : rig.driver->calls())
        if (c.kind == Call::Kind::ptp)
            calls.append(c);
    return calls;
}

// The phone's files on a storage's top level or below a folder, by name.
bool onPhone(const BackendRig& rig, const QStringList& path)
{
    return rig.fake->exists(path);
}

const PhonePath kUpDcim({u"Interno"_qs, u"DCIM"_qs});

BackendRig dcimRig(FakeCameraDriver::Seed seed = BackendRig::seed({}, {{u"DCIM"_qs}}),
                   UploadLimits limits = UploadLimits::standard())
{
    return BackendRig(std::move(seed), PhoneKind::android, false, limits);
}

TEST(ImageCaptureBackendUpload, AnEmptyFileGoesWhole)
{
    BackendRig rig = dcimRig();
    rig.open();
    rig.clear();
    const auto object = rig.backend->upload(localFile(rig, u"vazio"_qs, {}), kUpDcim, u"vazio.txt"_qs, rig.none);
    ASSERT_TRUE(object.has_value());
    EXPECT_EQ(object->size, 0);
    EXPECT_EQ(object->path, kUpDcim.appending(u"vazio.txt"_qs));
    const QList<Call> calls = ptpCalls(rig);
    const auto send =
        std::find_if(calls.cbegin(), calls.cend(), [](const Call& c) { return c.operation == Ops::sendObject; });
    ASSERT_NE(send, calls.cend());
    EXPECT_EQ(send->outSize, 0);
    EXPECT_EQ(rig.fake->size({u"DCIM"_qs, u"vazio.txt"_qs}), 0);
    // Recorded at once: a listing of the whole phone shows it.
    EXPECT_TRUE(test::findObject(**rig.backend->listAll(rig.none), {u"Interno"_qs, u"DCIM"_qs, u"vazio.txt"_qs}));
}

TEST(ImageCaptureBackendUpload, TheLimitDecidesWholeOrPieces)
{
    constexpr qint64 limit = 4294967283;
    constexpr quint32 piece = 0x2000000;
    BackendRig rig = dcimRig();
    rig.fake->keepSizesOnly();
    rig.open();

    rig.clear();
    const auto whole = rig.backend->upload(sparseFile(rig, u"whole"_qs, limit), kUpDcim, u"whole.bin"_qs, rig.none);
    ASSERT_TRUE(whole.has_value());
    EXPECT_FALSE(rig.sent().contains(Ops::beginEditObject));
    EXPECT_EQ(rig.fake->size({u"DCIM"_qs, u"whole.bin"_qs}), limit);
    QFile::remove(rig.folder.filePath(u"whole"_qs));

    // One byte more goes in pieces: a first piece by SendObject, then the edit. The phone refuses the edit here,
    // so that the test reads no more than one piece of the sparse file; the partial object goes again.
    rig.clear();
    rig.fake->failNextPTP(0x2005, Ops::beginEditObject);
    const auto pieces =
        rig.backend->upload(sparseFile(rig, u"pieces"_qs, limit + 1), kUpDcim, u"pieces.bin"_qs, rig.none);
    ASSERT_FALSE(pieces);
    EXPECT_EQ(pieces.error(), PhoneError::fileTooLarge);
    const QList<Call> calls = ptpCalls(rig);
    const auto first =
        std::find_if(calls.cbegin(), calls.cend(), [](const Call& c) { return c.operation == Ops::sendObject; });
    ASSERT_NE(first, calls.cend());
    EXPECT_EQ(first->outSize, piece);
    EXPECT_EQ(std::next(first)->operation, Ops::beginEditObject);
    EXPECT_FALSE(rig.fake->exists({u"DCIM"_qs, u"pieces.bin"_qs}));
    EXPECT_TRUE(rig.fake->openEdits().isEmpty());
}

TEST(ImageCaptureBackendUpload, PiecesFollowEachOtherAndEndWithTheFile)
{
    constexpr quint32 piece = 8;
    BackendRig rig = dcimRig(BackendRig::seed({}, {{u"DCIM"_qs}}), UploadLimits{40, piece});
    rig.open();
    rig.clear();
    const QByteArray contents = upPattern(61);
    const auto uploaded = rig.backend->upload(localFile(rig, u"a"_qs, contents), kUpDcim, u"a.bin"_qs, rig.none);
    ASSERT_TRUE(uploaded.has_value());
    EXPECT_EQ(uploaded->size, 61);
    EXPECT_EQ(rig.fake->contents({u"DCIM"_qs, u"a.bin"_qs}), contents);
    QList<std::pair<quint64, quint32>> sent;
    qint64 largest = 0;
    for (const Call& c : ptpCalls(rig)) {
        if (c.operation == Ops::sendObject || c.operation == Ops::sendPartialObject)
            largest = std::max(largest, c.outSize.value_or(0));
        if (c.operation == Ops::sendPartialObject) {
            sent.append({quint64(c.params[1]) | quint64(c.params[2]) << 32, c.params[3]});
            EXPECT_EQ(c.outSize, qint64(c.params[3]));
        }
    }
    EXPECT_EQ(sent, (QList<std::pair<quint64, quint32>>{{8, 8}, {16, 8}, {24, 8}, {32, 8}, {40, 8}, {48, 8}, {56, 5}}));
    EXPECT_EQ(largest, piece);  // no send carries more than one piece
    EXPECT_EQ(rig.sent().count(Ops::beginEditObject), 1);
    EXPECT_EQ(rig.sent().count(Ops::endEditObject), 1);
    EXPECT_TRUE(rig.fake->openEdits().isEmpty());
}

TEST(ImageCaptureBackendUpload, PiecesNeedTheEditOperations)
{
    auto seed = BackendRig::seed({}, {{u"DCIM"_qs}});
    seed.operations = FakeCameraDriver::withoutAndroidExtension();
    BackendRig rig = dcimRig(seed);
    rig.open();
    rig.clear();
    const auto r = rig.backend->upload(sparseFile(rig, u"big"_qs, 4294967284), kUpDcim, u"big.bin"_qs, rig.none);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), PhoneError::fileTooLarge);
    EXPECT_TRUE(rig.sent().isEmpty());
}

TEST(ImageCaptureBackendUpload, TheRootAndUnknownStoragesAreRefused)
{
    BackendRig rig = dcimRig();
    rig.open();
    const QString source = localFile(rig, u"a"_qs, "a");
    for (const PhonePath& folder : {PhonePath(), PhonePath({u"SD"_qs})}) {
        const auto r = rig.backend->upload(source, folder, u"a.txt"_qs, rig.none);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), PhoneError::notFound);
    }
    ASSERT_TRUE(rig.backend->upload(source, PhonePath({u"Cartão"_qs}), u"a.txt"_qs, rig.none).has_value());
}

TEST(ImageCaptureBackendUpload, WithoutTheCapabilityNothingIsSent)
{
    BackendRig rig(BackendRig::seed({}, {{u"DCIM"_qs}}), PhoneKind::iPhone);
    rig.open();
    const auto r =
        rig.backend->upload(localFile(rig, u"a"_qs, "a"), PhonePath({test::kDefaultStorage}), u"a"_qs, rig.none);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), PhoneError::unsupported);
    EXPECT_TRUE(rig.sent().isEmpty());
}

TEST(ImageCaptureBackendUpload, TheNameThePhoneStoredIsLearnt)
{
    BackendRig rig = dcimRig();
    rig.open();
    const QString source = localFile(rig, u"foto"_qs, "jpeg");
    ASSERT_TRUE(rig.backend->upload(source, kUpDcim, u"foto.jpg"_qs, rig.none).has_value());
    const auto second = rig.backend->upload(source, kUpDcim, u"foto.jpg"_qs, rig.none);  // the phone renames it
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->path, kUpDcim.appending(u"foto (2).jpg"_qs));
    const auto state = rig.backend->inspect();
    EXPECT_EQ(state.catalog.handle(second->path), rig.handleOf({u"DCIM"_qs, u"foto (2).jpg"_qs}));
    EXPECT_TRUE(state.catalog.isListedByMTP(kUpDcim));
}

TEST(ImageCaptureBackendUpload, AnObjectStoredWholeIsAdoptedAfterALostResponse)
{
    BackendRig rig = dcimRig();
    rig.open();
    rig.fake->loseNextResponse(Ops::sendObject);
    const QByteArray contents = upPattern(100 * 1024);
    const auto r = rig.backend->upload(localFile(rig, u"a"_qs, contents), kUpDcim, u"a.bin"_qs, rig.none);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->size, contents.size());
    EXPECT_EQ(rig.fake->contents({u"DCIM"_qs, u"a.bin"_qs}), contents);
    EXPECT_TRUE(rig.capture.messages().contains(u"envio adotado: o aparelho tem o objeto inteiro"_qs));
    // The last 64 KiB were read back and compared before the object was adopted.
    const QList<Call> calls = ptpCalls(rig);
    const auto read =
        std::find_if(calls.cbegin(), calls.cend(), [](const Call& c) { return c.operation == Ops::getPartialObject; });
    ASSERT_NE(read, calls.cend());
    EXPECT_EQ(read->params.value(1), quint32(contents.size() - 65536));
    EXPECT_EQ(read->params.value(2), 65536u);
}

struct TailCase {
    const char* name;
    bool partialReads;  // the phone offers GetPartialObject
    bool sameBytes;     // the phone kept what was sent
};

class AdoptionTail : public ::testing::TestWithParam<TailCase> {};

// A phone that kept an object of the announced size but not the bytes sent, or whose bytes cannot be read back,
// does not get the upload adopted: the object goes and the transfer's error stands.
TEST_P(AdoptionTail, DecidesTheAdoption)
{
    const TailCase& c = GetParam();
    auto seed = BackendRig::seed({}, {{u"DCIM"_qs}});
    if (!c.partialReads) {
        seed.operations.remove(Ops::getPartialObject);
        seed.operations.remove(Ops::getPartialObject64);
    }
    BackendRig rig = dcimRig(seed);
    rig.open();
    rig.driver->setPTPHook([&c](const Call& call, const QByteArray& command, const std::optional<QByteArray>& out,
                                CameraDriver& inner) -> Answer {
        if (call.operation != Ops::sendObject)
            return std::nullopt;
        QByteArray kept = *out;
        if (!c.sameBytes)
            kept.fill('\0');
        auto reply = inner.sendPTP(command, kept, {});
        reply->response.clear();  // the response is lost
        return reply;
    });
    const QByteArray contents = upPattern(1000);
    const auto r = rig.backend->upload(localFile(rig, u"a"_qs, contents), kUpDcim, u"a.bin"_qs, rig.none);
    if (c.partialReads && c.sameBytes) {
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(rig.fake->contents({u"DCIM"_qs, u"a.bin"_qs}), contents);
        return;
    }
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), PhoneError::unknown);
    EXPECT_FALSE(onPhone(rig, {u"DCIM"_qs, u"a.bin"_qs}));
}

INSTANTIATE_TEST_SUITE_P(Cases, AdoptionTail,
                         ::testing::Values(TailCase{"sameBytesAdopted", true, true},
                                           TailCase{"otherBytesRejected", true, false},
                                           TailCase{"noPartialReadRejected", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageCaptureBackendUpload, APieceIsSentAgainOnceAndASecondFailureEndsTheEdit)
{
    const UploadLimits small{10, 4};
    const QByteArray contents = upPattern(17);
    {
        BackendRig rig = dcimRig(BackendRig::seed({}, {{u"DCIM"_qs}}), small);
        rig.open();
        rig.fake->failNextPTP(0x2002, Ops::sendPartialObject);
        const auto r = rig.backend->upload(localFile(rig, u"a"_qs, contents), kUpDcim, u"a.bin"_qs, rig.none);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(rig.fake->contents({u"DCIM"_qs, u"a.bin"_qs}), contents);
        EXPECT_TRUE(rig.capture.messages().contains(u"parte em 4 sem resposta; repetindo"_qs));
        EXPECT_EQ(rig.sent().count(Ops::sendPartialObject), 5);  // 4, 4 again, 8, 12, 16
        for (const Call& c : ptpCalls(rig)) {
            if (c.operation == Ops::sendObject || c.operation == Ops::sendPartialObject) {
                EXPECT_LE(c.outSize.value_or(0), 4);
            }
        }
    }
    BackendRig rig = dcimRig(BackendRig::seed({}, {{u"DCIM"_qs}}), small);
    rig.open();
    rig.driver->setPTPHook(
        [](const Call& call, const QByteArray&, const std::optional<QByteArray>&, CameraDriver&) -> Answer {
            if (call.operation == Ops::sendPartialObject && call.params.value(1) == 8)
                return PTPReply{QByteArray(), kGeneralError};
            return std::nullopt;
        });
    rig.clear();
    const auto r = rig.backend->upload(localFile(rig, u"a"_qs, contents), kUpDcim, u"a.bin"_qs, rig.none);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), PhoneError::unknown);
    const QList<quint16> sent = rig.sent();
    const qsizetype end = sent.indexOf(Ops::endEditObject);
    ASSERT_GE(end, 0);
    EXPECT_EQ(sent.count(Ops::sendPartialObject), 3);  // 4, then 8 twice
    EXPECT_EQ(sent.mid(end, 3), (QList<quint16>{Ops::endEditObject, Ops::getObjectHandles, Ops::getObjectInfo}));
    EXPECT_TRUE(sent.contains(Ops::deleteObject));
    EXPECT_FALSE(onPhone(rig, {u"DCIM"_qs, u"a.bin"_qs}));
    EXPECT_TRUE(rig.fake->openEdits().isEmpty());
}

TEST(ImageCaptureBackendUpload, AFailedObjectInfoAdoptsOnlyAWholeTwin)
{
    const QByteArray contents = upPattern(300);
    BackendRig rig(BackendRig::seed({{{u"DCIM"_qs, u"a.bin"_qs}, contents}, {{u"DCIM"_qs, u"b.bin"_qs}, "short"}}));
    rig.open();
    const QString source = localFile(rig, u"a"_qs, contents);
    rig.fake->failNextPTP(0x2002, Ops::sendObjectInfo);
    const auto adopted = rig.backend->upload(source, kUpDcim, u"a.bin"_qs, rig.none);
    ASSERT_TRUE(adopted.has_value());
    EXPECT_EQ(adopted->path, kUpDcim.appending(u"a.bin"_qs));
    EXPECT_FALSE(rig.sent().contains(Ops::deleteObject));

    rig.fake->failNextPTP(0x2019, Ops::sendObjectInfo);
    const auto refused = rig.backend->upload(source, kUpDcim, u"b.bin"_qs, rig.none);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), PhoneError::busy);
    EXPECT_EQ(rig.fake->contents({u"DCIM"_qs, u"b.bin"_qs}), QByteArray("short"));  // left alone
    EXPECT_FALSE(rig.sent().contains(Ops::deleteObject));
}

TEST(ImageCaptureBackendUpload, AWrongFinalSizeDeletesTheObject)
{
    BackendRig rig = dcimRig(BackendRig::seed({}, {{u"DCIM"_qs}}), UploadLimits{10, 4});
    rig.open();
    const quint32 expected = rig.fake->nextHandle();
    rig.driver->setPTPHook([expected](const Call& call, const QByteArray& command, const std::optional<QByteArray>& out,
                                      CameraDriver& inner) -> Answer {
        if (call.operation != Ops::getObjectInfo || call.params.value(0) != expected)
            return std::nullopt;
        auto reply = inner.sendPTP(command, out, {});
        auto info = Codec::decodeObjectInfo(reply->data);
        info->compressedSize = 16;
        reply->data = *Codec::encodeObjectInfo(*info);
        return reply;
    });
    const auto r = rig.backend->upload(localFile(rig, u"a"_qs, upPattern(17)), kUpDcim, u"a.bin"_qs, rig.none);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), PhoneError::unknown);
    EXPECT_FALSE(onPhone(rig, {u"DCIM"_qs, u"a.bin"_qs}));
}

TEST(ImageCaptureBackendUpload, APieceUploadLargerThanTheFreeSpaceIsRefusedFirst)
{
    BackendRig rig = dcimRig(BackendRig::seed({}, {{u"DCIM"_qs}}), UploadLimits{10, 4});
    rig.fake->setSpace(test::kPhoneStorage, 1000, 16);
    rig.open();
    rig.clear();
    const auto r = rig.backend->upload(localFile(rig, u"a"_qs, upPattern(17)), kUpDcim, u"a.bin"_qs, rig.none);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), PhoneError::noSpace);
    EXPECT_FALSE(rig.sent().contains(Ops::sendObjectInfo));
}

TEST(ImageCaptureBackendUpload, SpaceIsReadAgainAfterAnUpload)
{
    BackendRig rig = dcimRig();
    rig.fake->setSpace(test::kPhoneStorage, 1000);
    QList<QList<DeviceCatalog::Storage>> told;
    rig.backend->onSpaceChanged([&told](const QList<DeviceCatalog::Storage>& s) { told.append(s); });
    rig.open();
    ASSERT_TRUE(
        rig.backend->upload(localFile(rig, u"a"_qs, upPattern(100)), kUpDcim, u"a.bin"_qs, rig.none).has_value());
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told.last().first().free, 900u);
}

TEST(ImageCaptureBackendUpload, AnUnreadableSourceIsUnknown)
{
    BackendRig rig = dcimRig();
    rig.open();
    const auto missing = rig.backend->upload(rig.folder.filePath(u"missing"_qs), kUpDcim, u"a"_qs, rig.none);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), PhoneError::unknown);
    const auto folder = rig.backend->upload(rig.folder.path(), kUpDcim, u"a"_qs, rig.none);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), PhoneError::unknown);
}

}  // namespace
}  // namespace qv::phones
