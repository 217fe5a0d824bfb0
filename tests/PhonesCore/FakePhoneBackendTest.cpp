#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <limits>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "PhonesCore/FakePhoneBackend.h"
#include "PhonesCore/LocalFiles.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace qv::phonescore {
namespace {

PhonePath fakePath(std::initializer_list<const char*> parts)
{
    QStringList components;
    for (const char* p : parts)
        components.append(QString::fromUtf8(p));
    return PhonePath(components);
}

QStringList fakePathsOf(const QList<PhoneObject>& objects)
{
    QStringList out;
    for (const PhoneObject& o : objects)
        out.append(o.path.components().join(u'/') + (o.isFolder ? u"/" : u""));
    return out;
}

// A local file by its bytes: names that are not UTF-8 must round-trip.
QString fakeLocalName(const QTemporaryDir& dir, QByteArrayView name)
{
    return FileNameCodec::decode(QByteArray(FileNameCodec::encode(dir.path()) + '/' + name.toByteArray()));
}

std::optional<QByteArray> fakeReadLocal(const QString& path)
{
    auto bytes = LocalFiles::read(path, 1 << 20);
    if (!bytes)
        return std::nullopt;
    return *bytes;
}

// A phone with DCIM/Camera holding two photos, a Music folder and a loose file at the top.
std::unique_ptr<FakePhoneBackend> samplePhone(PhoneKind kind = PhoneKind::android,
                                              std::optional<PhoneCapabilities> capabilities = std::nullopt)
{
    QHash<PhonePath, QByteArray> files{
        {fakePath({"DCIM", "Camera", "IMG_0001.JPG"}), QByteArray("one")},
        {fakePath({"DCIM", "Camera", "IMG_0002.JPG"}), QByteArray("two!")},
        {fakePath({"notas.txt"}), QByteArray("hello")},
    };
    return std::make_unique<FakePhoneBackend>(
        kind, files, QList<PhonePath>{fakePath({"DCIM"}), fakePath({"DCIM", "Camera"}), fakePath({"Music"})},
        capabilities);
}

// Every operation of the backend as one call that reports only its error, for the injection tables.
struct FakeCall {
    const char* name;
    std::function<std::optional<PhoneError>(FakePhoneBackend&, const QString& scratch)> run;
};

template <class R>
std::optional<PhoneError> fakeErrorOf(const R& result)
{
    return result ? std::nullopt : std::optional<PhoneError>(result.error());
}

std::vector<FakeCall> everyFakeCall()
{
    return {
        {"open", [](FakePhoneBackend& b, const QString&) { return fakeErrorOf(b.open({})); }},
        {"list", [](FakePhoneBackend& b, const QString&) { return fakeErrorOf(b.list(PhonePath::root(), {})); }},
        {"listAll", [](FakePhoneBackend& b, const QString&) { return fakeErrorOf(b.listAll({})); }},
        {"download",
         [](FakePhoneBackend& b, const QString& scratch) {
             return fakeErrorOf(b.download(fakePath({"notas.txt"}), scratch + u"/down"_qs, {}));
         }},
        {"thumbnail",
         [](FakePhoneBackend& b, const QString&) { return fakeErrorOf(b.thumbnail(fakePath({"notas.txt"}), 64, {})); }},
        {"upload",
         [](FakePhoneBackend& b, const QString& scratch) {
             return fakeErrorOf(b.upload(scratch + u"/source"_qs, fakePath({"Music"}), u"up.bin"_qs, {}));
         }},
        {"delete",
         [](FakePhoneBackend& b, const QString&) { return fakeErrorOf(b.delete_(fakePath({"notas.txt"}), {})); }},
        {"rename", [](FakePhoneBackend& b,
                      const QString&) { return fakeErrorOf(b.rename(fakePath({"Music"}), u"Música"_qs, {})); }},
        {"move", [](FakePhoneBackend& b,
                    const QString&) { return fakeErrorOf(b.move(fakePath({"notas.txt"}), fakePath({"DCIM"}), {})); }},
        {"createFolder", [](FakePhoneBackend& b,
                            const QString&) { return fakeErrorOf(b.createFolder(u"Nova"_qs, PhonePath::root(), {})); }},
    };
}

class FakePhoneBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(LocalFiles::write(m_dir.path() + u"/source"_qs, "uploaded"));
    }
    // QTemporaryDir removes by text and cannot reach names that are not UTF-8: the scratch files go by their bytes.
    void TearDown() override
    {
        const QByteArray folder = FileNameCodec::encode(m_dir.path());
        DIR* d = ::opendir(folder.constData());
        ASSERT_NE(d, nullptr);
        while (const dirent* e = ::readdir(d)) {
            const QByteArray name(e->d_name);
            if (name != "." && name != "..") {
                EXPECT_EQ(::unlinkat(::dirfd(d), e->d_name, 0), 0) << name.toStdString();
            }
        }
        ::closedir(d);
    }
    QString scratch() const { return m_dir.path(); }
    QTemporaryDir m_dir;
};

TEST_F(FakePhoneBackendTest, PendingFailureFailsTheNextOperationOfAnyKindOnce)
{
    for (const FakeCall& call : everyFakeCall()) {
        SCOPED_TRACE(call.name);
        auto phone = samplePhone();
        phone->failNext(PhoneError::busy);
        phone->close({});  // neither consumes nor reports it
        EXPECT_EQ(phone->closes(), 1);
        EXPECT_EQ(call.run(*phone, scratch()), PhoneError::busy);
        EXPECT_EQ(call.run(*phone, scratch()), std::nullopt);
    }
}

TEST_F(FakePhoneBackendTest, ScriptedFailureCountsOnlyItsOwnKind)
{
    struct Case {
        PhoneOperation kind;
        const char* counted;  // the calls that count down its skip
    };
    const Case cases[] = {
        {PhoneOperation::list, "list listAll"},
        {PhoneOperation::download, "download thumbnail"},
        {PhoneOperation::upload, "upload"},
        {PhoneOperation::delete_, "delete"},
        {PhoneOperation::rename, "rename"},
        {PhoneOperation::move, "move"},
        {PhoneOperation::createFolder, "createFolder"},
    };
    const auto calls = everyFakeCall();
    for (const Case& c : cases) {
        const QStringList counted = QString::fromLatin1(c.counted).split(u' ');
        for (const FakeCall& call : calls) {
            if (!counted.contains(QString::fromLatin1(call.name)))
                continue;
            SCOPED_TRACE(std::string(call.name) + " under " + rawString(c.kind).toStdString());
            for (const int after : {0, 2}) {
                auto phone = samplePhone();
                phone->failNext(c.kind, PhoneError::noSpace, after);
                // Calls of every other kind pass and leave the skip alone.
                for (const FakeCall& other : calls) {
                    if (!counted.contains(QString::fromLatin1(other.name)) && other.name != std::string("delete")
                        && other.name != std::string("move")) {
                        EXPECT_EQ(other.run(*phone, scratch()), std::nullopt) << other.name;
                    }
                }
                // A pass may fail for reasons of its own (a renamed item is gone), never with the script's error.
                for (int i = 0; i < after; ++i)
                    EXPECT_NE(call.run(*phone, scratch()), PhoneError::noSpace) << "pass " << i;
                EXPECT_EQ(call.run(*phone, scratch()), PhoneError::noSpace);
                EXPECT_NE(call.run(*phone, scratch()), PhoneError::noSpace) << "once";
            }
        }
    }
}

TEST_F(FakePhoneBackendTest, LaterScriptReplacesEarlierAndPendingComesFirst)
{
    auto phone = samplePhone();
    phone->failNext(PhoneOperation::list, PhoneError::busy, 5);
    phone->failNext(PhoneOperation::list, PhoneError::locked, 1);
    phone->failNext(PhoneError::disconnected);
    EXPECT_EQ(fakeErrorOf(phone->list(PhonePath::root(), {})), PhoneError::disconnected);
    EXPECT_EQ(fakeErrorOf(phone->list(PhonePath::root(), {})), std::nullopt);
    EXPECT_EQ(fakeErrorOf(phone->list(PhonePath::root(), {})), PhoneError::locked);
    EXPECT_EQ(fakeErrorOf(phone->list(PhonePath::root(), {})), std::nullopt);
    phone->failNext(PhoneOperation::list, PhoneError::busy, -3);
    EXPECT_EQ(fakeErrorOf(phone->listAll({})), PhoneError::busy);
}

TEST_F(FakePhoneBackendTest, OpensAndClosesAreCounted)
{
    auto phone = samplePhone();
    EXPECT_FALSE(phone->isOpen());
    ASSERT_TRUE(phone->open({}));
    ASSERT_TRUE(phone->open({}));
    EXPECT_TRUE(phone->isOpen());
    phone->failNext(PhoneError::locked);
    EXPECT_EQ(fakeErrorOf(phone->open({})), PhoneError::locked);
    EXPECT_EQ(phone->opens(), 2);
    phone->close({});
    EXPECT_FALSE(phone->isOpen());
    EXPECT_EQ(phone->closes(), 1);
}

TEST_F(FakePhoneBackendTest, CapabilitiesFromTheFamilyUnlessGiven)
{
    EXPECT_EQ(samplePhone(PhoneKind::android)->capabilities(), PhoneCapabilities::android);
    EXPECT_EQ(samplePhone(PhoneKind::iPhone)->capabilities(), PhoneCapabilities::iPhone);
    EXPECT_EQ(samplePhone(PhoneKind::iPhone, PhoneCapabilities{})->capabilities(), PhoneCapabilities{});
    // It tests none itself: an iPhone without upload still takes one.
    auto phone = samplePhone(PhoneKind::iPhone);
    EXPECT_TRUE(phone->upload(scratch() + u"/source"_qs, PhonePath::root(), u"x"_qs, {}));
}

TEST_F(FakePhoneBackendTest, ListingOrder)
{
    QHash<PhonePath, QByteArray> files{
        {fakePath({"IMG 10.jpg"}), "1"}, {fakePath({"IMG 2.jpg"}), "22"}, {fakePath({"b"}), "b"},
        {fakePath({"Same"}), "file"},    {fakePath({"zeta"}), ""},        {fakePath({"Lost", "orphan"}), "o"},
        {fakePath({"Álbum"}), "a"},
    };
    FakePhoneBackend phone(PhoneKind::android, files,
                           {fakePath({"Same"}), fakePath({"A"}), fakePath({"c"}), PhonePath::root()});
    const auto listed = phone.list(PhonePath::root(), {});
    ASSERT_TRUE(listed);
    EXPECT_EQ(fakePathsOf(*listed), (QStringList{u"A/"_qs, u"Álbum"_qs, u"b"_qs, u"c/"_qs, u"IMG 2.jpg"_qs,
                                                 u"IMG 10.jpg"_qs, u"Same/"_qs, u"Same"_qs, u"zeta"_qs}));
    for (const PhoneObject& o : *listed) {
        EXPECT_EQ(o.size.has_value(), !o.isFolder);
        EXPECT_FALSE(o.modified || o.created);
    }
    EXPECT_EQ(listed->at(4).size, 2);
    EXPECT_EQ(listed->at(8).size, 0);
    EXPECT_EQ(fakeErrorOf(phone.list(fakePath({"Lost"}), {})), PhoneError::notFound);
    EXPECT_EQ(fakeErrorOf(phone.list(fakePath({"b"}), {})), PhoneError::notFound) << "a file is no folder";
    EXPECT_EQ(fakePathsOf(*phone.list(fakePath({"c"}), {})), QStringList());
}

TEST_F(FakePhoneBackendTest, ListAllAnswers)
{
    auto phone = samplePhone();
    const QStringList everything{
        u"DCIM/"_qs,  u"DCIM/Camera/"_qs, u"DCIM/Camera/IMG_0001.JPG"_qs, u"DCIM/Camera/IMG_0002.JPG"_qs,
        u"Music/"_qs, u"notas.txt"_qs};
    auto all = phone->listAll({});
    ASSERT_TRUE(all && *all);
    EXPECT_EQ(fakePathsOf(**all), everything);

    phone->setListAllNeedsOpen(true);
    all = phone->listAll({});
    ASSERT_TRUE(all);
    EXPECT_EQ(*all, std::nullopt);
    phone->setCatalogReady(false);
    all = phone->listAll({});
    ASSERT_TRUE(all && *all) << "an unready catalogue answers even while closed";
    EXPECT_TRUE((*all)->isEmpty());
    phone->setCatalogReady(true);
    ASSERT_TRUE(phone->open({}));
    all = phone->listAll({});
    ASSERT_TRUE(all && *all);
    EXPECT_EQ(fakePathsOf(**all), everything);
    EXPECT_TRUE(phone->catalogReady());
    EXPECT_TRUE(phone->listAllNeedsOpen());
}

TEST_F(FakePhoneBackendTest, ThumbnailsAreScriptedAndRequestsRecorded)
{
    auto phone = samplePhone();
    const PhonePath photo = fakePath({"DCIM", "Camera", "IMG_0001.JPG"});
    phone->setThumbnail(QByteArray("\x89PNG"), photo);
    EXPECT_EQ(*phone->thumbnail(photo, 256, {}), QByteArray("\x89PNG"));
    EXPECT_EQ(*phone->thumbnail(fakePath({"notas.txt"}), 64, {}), std::nullopt);
    EXPECT_EQ(*phone->thumbnail(PhonePath::root(), 64, {}), std::nullopt);
    EXPECT_EQ(*phone->thumbnail(fakePath({"DCIM"}), 64, {}), std::nullopt);
    EXPECT_EQ(fakeErrorOf(phone->thumbnail(fakePath({"nada.jpg"}), 32, {})), PhoneError::notFound);
    phone->failNext(PhoneOperation::download, PhoneError::busy);
    EXPECT_EQ(fakeErrorOf(phone->thumbnail(photo, 1024, {})), PhoneError::busy);
    phone->setThumbnail(std::nullopt, photo);
    EXPECT_EQ(*phone->thumbnail(photo, -1, {}), std::nullopt);
    using R = FakePhoneBackend::ThumbnailRequest;
    EXPECT_EQ(phone->thumbnailRequests(), (QList<R>{{photo, 256},
                                                    {fakePath({"notas.txt"}), 64},
                                                    {PhonePath::root(), 64},
                                                    {fakePath({"DCIM"}), 64},
                                                    {fakePath({"nada.jpg"}), 32},
                                                    {photo, -1}}));
}

TEST_F(FakePhoneBackendTest, DownloadWritesLocalFilesByTheirBytes)
{
    auto phone = samplePhone();
    // Non-ASCII, a byte that is not UTF-8 and a line feed in one local name.
    const QString destination = fakeLocalName(m_dir, QByteArrayView("c\xc3\xb3pia \xff\nfoto.jpg"));
    ASSERT_TRUE(phone->download(fakePath({"DCIM", "Camera", "IMG_0002.JPG"}), destination, {}));
    const QByteArray native = FileNameCodec::encode(destination);
    EXPECT_TRUE(native.endsWith(QByteArray("c\xc3\xb3pia \xff\nfoto.jpg")));
    EXPECT_EQ(::access(native.constData(), F_OK), 0);
    EXPECT_EQ(fakeReadLocal(destination), QByteArray("two!"));
    // Written again over the old contents.
    ASSERT_TRUE(phone->download(fakePath({"notas.txt"}), destination, {}));
    EXPECT_EQ(fakeReadLocal(destination), QByteArray("hello"));

    struct Case {
        const char* what;
        PhonePath item;
        QString destination;
        PhoneError error;
    };
    ASSERT_EQ(::mkfifo(FileNameCodec::encode(QString(scratch() + u"/pipe"_qs)).constData(), 0600), 0);
    const QString link = scratch() + u"/link"_qs;
    ASSERT_EQ(::symlink(FileNameCodec::encode(QString(scratch() + u"/target"_qs)).constData(),
                        FileNameCodec::encode(link).constData()),
              0);
    const Case cases[] = {
        {"no such file", fakePath({"nada"}), scratch() + u"/x"_qs, PhoneError::notFound},
        {"a folder", fakePath({"DCIM"}), scratch() + u"/x"_qs, PhoneError::notFound},
        {"missing local folder", fakePath({"notas.txt"}), scratch() + u"/none/x"_qs, PhoneError::unknown},
        {"link at the destination", fakePath({"notas.txt"}), link, PhoneError::unknown},
        {"relative destination", fakePath({"notas.txt"}), u"relative/x"_qs, PhoneError::unknown},
        {"a pipe without a reader", fakePath({"notas.txt"}), scratch() + u"/pipe"_qs, PhoneError::unknown},
        {"a local folder", fakePath({"notas.txt"}), scratch(), PhoneError::unknown},
        {"NUL in the destination", fakePath({"notas.txt"}), scratch() + u"/a"_qs + QChar(0) + u"b"_qs,
         PhoneError::unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fakeErrorOf(phone->download(c.item, c.destination, {})), c.error) << c.what;
    EXPECT_NE(::access(FileNameCodec::encode(QString(scratch() + u"/target"_qs)).constData(), F_OK), 0)
        << "the link's target was not created";
    EXPECT_NE(::access(FileNameCodec::encode(QString(scratch() + u"/a"_qs)).constData(), F_OK), 0);
}

TEST_F(FakePhoneBackendTest, GeneratedFilesAreListedByTheirSizeAndDownloadTheirBytes)
{
    auto phone = samplePhone();
    // Past one write chunk and not a whole number of 8-byte blocks.
    const qint64 size = (qint64(3) << 20) + 5;
    ASSERT_TRUE(phone->addGenerated(fakePath({"DCIM", "video.mp4"}), size, 42));
    ASSERT_TRUE(phone->addGenerated(fakePath({"empty.bin"}), 0, 42));
    const auto listed = phone->list(fakePath({"DCIM"}), {});
    ASSERT_TRUE(listed);
    ASSERT_EQ(fakePathsOf(*listed), (QStringList{u"DCIM/Camera/"_qs, u"DCIM/video.mp4"_qs}));
    EXPECT_EQ(listed->at(1).size, size);

    const QString destination = scratch() + u"/video.mp4"_qs;
    ASSERT_TRUE(phone->download(fakePath({"DCIM", "video.mp4"}), destination, {}));
    const auto local = LocalFiles::read(destination, size);
    ASSERT_TRUE(local);
    ASSERT_EQ(local->size(), size);
    // Any part made on its own is that part of the whole, wherever it starts within a block.
    const QByteArray whole = FakePhoneBackend::generatedBytes(42, 0, qsizetype(size));
    EXPECT_EQ(*local, whole);
    for (const qint64 offset : {qint64(0), qint64(3), qint64(8), qint64(1 << 20) - 1, size - 5})
        EXPECT_EQ(FakePhoneBackend::generatedBytes(42, offset, 5), whole.mid(offset, 5)) << offset;
    EXPECT_EQ(phone->contents(fakePath({"DCIM", "video.mp4"})), whole);
    EXPECT_NE(FakePhoneBackend::generatedBytes(43, 0, 64), whole.first(64)) << "the seed makes other bytes";
    EXPECT_LT(whole.count(whole.at(0)), whole.size() / 4) << "not one byte over and over";

    ASSERT_TRUE(phone->download(fakePath({"empty.bin"}), destination, {}));
    EXPECT_EQ(fakeReadLocal(destination), QByteArray());

    // Carried along by a move, gone with its folder.
    ASSERT_TRUE(phone->move(fakePath({"DCIM", "video.mp4"}), fakePath({"Music"}), {}));
    EXPECT_EQ(phone->contents(fakePath({"Music", "video.mp4"})), whole);
    ASSERT_TRUE(phone->delete_(fakePath({"Music"}), {}));
    EXPECT_FALSE(phone->contents(fakePath({"Music", "video.mp4"})));
}

TEST_F(FakePhoneBackendTest, GeneratedSizesOutsideTheirBoundAreRefused)
{
    auto phone = samplePhone();
    for (const qint64 size : {qint64(-1), std::numeric_limits<qint64>::min(), FakePhoneBackend::kMaxGeneratedSize + 1,
                              std::numeric_limits<qint64>::max()}) {
        EXPECT_FALSE(phone->addGenerated(fakePath({"notas.txt"}), size, 1)) << size;
    }
    EXPECT_EQ(phone->contents(fakePath({"notas.txt"})), QByteArray("hello")) << "a refusal changes nothing";
    EXPECT_TRUE(FakePhoneBackend::generatedBytes(1, -1, 4).isEmpty());
    EXPECT_TRUE(FakePhoneBackend::generatedBytes(1, 0, -4).isEmpty());
    EXPECT_TRUE(phone->addGenerated(fakePath({"notas.txt"}), FakePhoneBackend::kMaxGeneratedSize, 1));
    const auto listed = phone->list(PhonePath::root(), {});
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->constLast().size, FakePhoneBackend::kMaxGeneratedSize);
}

TEST_F(FakePhoneBackendTest, UploadStoresAndReplaces)
{
    auto phone = samplePhone();
    const QString source = fakeLocalName(m_dir, QByteArrayView("\xe5\x86\x99\xe7\x9c\x9f \xfe\n.jpg"));
    ASSERT_TRUE(LocalFiles::write(source, "first upload"));
    const auto first = phone->upload(source, fakePath({"DCIM"}), u"nova.jpg"_qs, {});
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, (PhoneObject{fakePath({"DCIM", "nova.jpg"}), false, 12, std::nullopt, std::nullopt}));
    EXPECT_EQ(phone->contents(fakePath({"DCIM", "nova.jpg"})), QByteArray("first upload"));

    ASSERT_TRUE(LocalFiles::write(source, "2nd"));
    const auto second = phone->upload(source, fakePath({"DCIM"}), u"nova.jpg"_qs, {});
    ASSERT_TRUE(second);
    EXPECT_EQ(second->size, 3);
    EXPECT_EQ(phone->contents(fakePath({"DCIM", "nova.jpg"})), QByteArray("2nd"));
    EXPECT_EQ(fakePathsOf(*phone->list(fakePath({"DCIM"}), {})),
              (QStringList{u"DCIM/Camera/"_qs, u"DCIM/nova.jpg"_qs}));

    ASSERT_EQ(::mkfifo(FileNameCodec::encode(QString(scratch() + u"/fifo"_qs)).constData(), 0600), 0);
    struct Case {
        const char* what;
        QString source;
        PhonePath folder;
        PhoneError error;
    };
    const Case cases[] = {
        {"missing source", scratch() + u"/none"_qs, PhonePath::root(), PhoneError::unknown},
        {"a folder as source", scratch(), PhonePath::root(), PhoneError::unknown},
        {"a pipe as source", scratch() + u"/fifo"_qs, PhonePath::root(), PhoneError::unknown},
        {"relative source", u"source"_qs, PhonePath::root(), PhoneError::unknown},
        {"missing folder", source, fakePath({"Nada"}), PhoneError::notFound},
        {"a file as folder", source, fakePath({"notas.txt"}), PhoneError::notFound},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fakeErrorOf(phone->upload(c.source, c.folder, u"x"_qs, {})), c.error) << c.what;
    EXPECT_EQ(phone->contents(fakePath({"Nada", "x"})), std::nullopt);
}

TEST_F(FakePhoneBackendTest, LocalReadsStopAtTheirBound)
{
    const QString file = scratch() + u"/ten"_qs;
    ASSERT_TRUE(LocalFiles::write(file, "0123456789"));
    struct Case {
        qint64 bound;
        std::optional<PhoneError> error;
    };
    const Case cases[] = {{10, std::nullopt},
                          {9, PhoneError::fileTooLarge},
                          {0, PhoneError::fileTooLarge},
                          {-1, PhoneError::fileTooLarge},
                          {std::numeric_limits<qint64>::max(), std::nullopt},
                          {std::numeric_limits<qint64>::min(), PhoneError::fileTooLarge}};
    for (const Case& c : cases) {
        const auto read = LocalFiles::read(file, c.bound);
        EXPECT_EQ(fakeErrorOf(read), c.error) << c.bound;
        if (read) {
            EXPECT_EQ(*read, QByteArray("0123456789"));
        }
    }
    const QString empty = scratch() + u"/empty"_qs;
    ASSERT_TRUE(LocalFiles::write(empty, ""));
    EXPECT_EQ(LocalFiles::read(empty, 0), QByteArray());
}

TEST_F(FakePhoneBackendTest, DeleteRemovesTheWholeTree)
{
    auto phone = samplePhone();
    ASSERT_TRUE(phone->delete_(fakePath({"DCIM"}), {}));
    const auto all = phone->listAll({});
    EXPECT_EQ(fakePathsOf(**all), (QStringList{u"Music/"_qs, u"notas.txt"_qs}));
    EXPECT_EQ(phone->contents(fakePath({"DCIM", "Camera", "IMG_0001.JPG"})), std::nullopt);
    struct Case {
        PhonePath path;
        PhoneError error;
    };
    const Case cases[] = {{PhonePath::root(), PhoneError::notFound},
                          {fakePath({"DCIM"}), PhoneError::notFound},
                          {fakePath({"nada"}), PhoneError::notFound}};
    for (const Case& c : cases)
        EXPECT_EQ(fakeErrorOf(phone->delete_(c.path, {})), c.error) << c.path.depth();
    ASSERT_TRUE(phone->delete_(fakePath({"notas.txt"}), {}));
    EXPECT_EQ(fakePathsOf(**phone->listAll({})), QStringList{u"Music/"_qs});
}

TEST_F(FakePhoneBackendTest, RenameAndMoveCarryEverythingBelow)
{
    auto phone = samplePhone();
    const auto renamed = phone->rename(fakePath({"DCIM"}), u"Fotos do João"_qs, {});
    ASSERT_TRUE(renamed);
    EXPECT_EQ(*renamed, (PhoneObject{fakePath({"Fotos do João"}), true, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(phone->contents(fakePath({"Fotos do João", "Camera", "IMG_0002.JPG"})), QByteArray("two!"));
    EXPECT_EQ(fakeErrorOf(phone->list(fakePath({"DCIM"}), {})), PhoneError::notFound);

    const auto moved = phone->move(fakePath({"Fotos do João", "Camera"}), fakePath({"Music"}), {});
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->path, fakePath({"Music", "Camera"}));
    EXPECT_TRUE(moved->isFolder);
    const auto file = phone->move(fakePath({"notas.txt"}), fakePath({"Music", "Camera"}), {});
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, (PhoneObject{fakePath({"Music", "Camera", "notas.txt"}), false, 5, std::nullopt, std::nullopt}));
    EXPECT_EQ(fakePathsOf(**phone->listAll({})),
              (QStringList{u"Fotos do João/"_qs, u"Music/"_qs, u"Music/Camera/"_qs, u"Music/Camera/IMG_0001.JPG"_qs,
                           u"Music/Camera/IMG_0002.JPG"_qs, u"Music/Camera/notas.txt"_qs}));

    // Into a folder that is not stored: it moves, and is then listed under no folder.
    ASSERT_TRUE(phone->move(fakePath({"Music", "Camera", "notas.txt"}), fakePath({"Nowhere"}), {}));
    EXPECT_EQ(phone->contents(fakePath({"Nowhere", "notas.txt"})), QByteArray("hello"));
    EXPECT_EQ(fakePathsOf(*phone->list(PhonePath::root(), {})), (QStringList{u"Fotos do João/"_qs, u"Music/"_qs}));
    // A new spelling of the same name in another normalization form is taken as given.
    ASSERT_TRUE(phone->rename(fakePath({"Fotos do João"}), u"Fotos do Joa\u0303o"_qs, {}));
    EXPECT_EQ(phone->list(PhonePath::root(), {})->first().path.components().first(), u"Fotos do Joa\u0303o"_qs);
}

TEST_F(FakePhoneBackendTest, RelocationRefusalsChangeNothing)
{
    auto phone = samplePhone();
    const auto before = fakePathsOf(**phone->listAll({}));
    phone->failNext(PhoneOperation::rename, PhoneError::busy);
    EXPECT_EQ(fakeErrorOf(phone->rename(PhonePath::root(), u"x"_qs, {})), PhoneError::notFound);
    EXPECT_EQ(fakeErrorOf(phone->move(PhonePath::root(), fakePath({"DCIM"}), {})), PhoneError::notFound);
    EXPECT_EQ(fakeErrorOf(phone->rename(fakePath({"notas.txt"}), u"y"_qs, {})), PhoneError::busy)
        << "the root's refusal left the scripted failure armed";

    struct Case {
        const char* what;
        std::function<std::optional<PhoneError>(FakePhoneBackend&)> run;
        PhoneError error;
    };
    const Case cases[] = {
        {"missing item", [](FakePhoneBackend& b) { return fakeErrorOf(b.rename(fakePath({"nada"}), u"y"_qs, {})); },
         PhoneError::notFound},
        {"rename onto a folder",
         [](FakePhoneBackend& b) { return fakeErrorOf(b.rename(fakePath({"notas.txt"}), u"Music"_qs, {})); },
         PhoneError::nameCollision},
        {"rename onto a file",
         [](FakePhoneBackend& b) {
             return fakeErrorOf(b.rename(fakePath({"DCIM", "Camera", "IMG_0001.JPG"}), u"IMG_0002.JPG"_qs, {}));
         },
         PhoneError::nameCollision},
        {"move onto a folder of the same name",
         [](FakePhoneBackend& b) {
             return fakeErrorOf(b.move(fakePath({"DCIM", "Camera"}), PhonePath::root(), {}));
         },
         PhoneError::nameCollision},
        {"move into itself",
         [](FakePhoneBackend& b) { return fakeErrorOf(b.move(fakePath({"DCIM"}), fakePath({"DCIM"}), {})); },
         PhoneError::unknown},
        {"move below itself",
         [](FakePhoneBackend& b) {
             return fakeErrorOf(b.move(fakePath({"DCIM"}), fakePath({"DCIM", "Camera"}), {}));
         },
         PhoneError::unknown},
    };
    // Make the third case a real collision: a top-level Camera already exists.
    ASSERT_TRUE(phone->createFolder(u"Camera"_qs, PhonePath::root(), {}));
    const auto withCamera = fakePathsOf(**phone->listAll({}));
    for (const Case& c : cases) {
        EXPECT_EQ(c.run(*phone), c.error) << c.what;
        EXPECT_EQ(fakePathsOf(**phone->listAll({})), withCamera) << c.what;
    }
    EXPECT_EQ(phone->contents(fakePath({"DCIM", "Camera", "IMG_0001.JPG"})), QByteArray("one"));
    EXPECT_NE(before, withCamera);
}

TEST_F(FakePhoneBackendTest, CreateFolder)
{
    auto phone = samplePhone();
    const auto made = phone->createFolder(u"notas.txt"_qs, PhonePath::root(), {});
    ASSERT_TRUE(made) << "a file of that name does not prevent it";
    EXPECT_EQ(*made, (PhoneObject{fakePath({"notas.txt"}), true, std::nullopt, std::nullopt, std::nullopt}));
    ASSERT_TRUE(phone->createFolder(u"Music"_qs, PhonePath::root(), {}));
    ASSERT_TRUE(phone->createFolder(u"Álbum"_qs, fakePath({"Music"}), {}));
    ASSERT_TRUE(phone->createFolder(u"A\u0301lbum"_qs, fakePath({"Music"}), {}));
    EXPECT_EQ(fakePathsOf(*phone->list(fakePath({"Music"}), {})), QStringList{u"Music/Álbum/"_qs});
    EXPECT_EQ(fakePathsOf(*phone->list(PhonePath::root(), {})),
              (QStringList{u"DCIM/"_qs, u"Music/"_qs, u"notas.txt/"_qs, u"notas.txt"_qs}));
    EXPECT_EQ(fakeErrorOf(phone->createFolder(u"x"_qs, fakePath({"nada"}), {})), PhoneError::notFound);
    EXPECT_EQ(fakeErrorOf(phone->createFolder(u"x"_qs, fakePath({"DCIM", "Camera", "IMG_0001.JPG"}), {})),
              PhoneError::notFound);
}

}  // namespace
}  // namespace qv::phonescore
