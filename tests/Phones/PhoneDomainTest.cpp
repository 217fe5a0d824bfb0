#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "Common/LogCapture.h"
#include "Phones/PhoneDomain.h"
#include "PhonesCore/FakePhoneBackend.h"
#include "PhonesCore/Sleeper.h"

namespace qv::phones {
namespace {

using phonescore::FakePhoneBackend;
using phonescore::ItemIdentityTable;
using phonescore::PhoneCapabilities;
using phonescore::PhoneError;
using phonescore::PhoneKind;
using phonescore::PhoneOperation;
using phonescore::PhonePath;

PhonePath path(const QString& slashed)
{
    return PhonePath(slashed.split(QLatin1Char('/'), Qt::SkipEmptyParts));
}

ThumbnailRendering fakeRendering()
{
    return {[](const QString& name) {
                return name.endsWith(QLatin1String(".jpg")) || name.endsWith(QLatin1String(".mov"));
            },
            [](const QByteArray& data, qint64) { return std::optional<QByteArray>(data); }};
}

const QString& root()
{
    return ItemIdentityTable::rootIdentifier;
}

// A domain over an in-memory phone whose persist calls are recorded and whose thumbnails are fetched at once.
struct DomainRig {
    std::shared_ptr<FakePhoneBackend> backend;
    std::mutex mutex;
    QList<ItemIdentityTable> persisted;
    std::unique_ptr<PhoneDomain> domain;
    QTemporaryDir dir;

    explicit DomainRig(QHash<PhonePath, QByteArray> files = {}, QList<PhonePath> folders = {},
                       std::optional<PhoneCapabilities> capabilities = std::nullopt)
        : backend(
            std::make_shared<FakePhoneBackend>(PhoneKind::android, std::move(files), std::move(folders), capabilities))
    {
        auto session = std::make_shared<phonescore::PhoneSession>(
            backend, std::make_shared<phonescore::ManualSleeper>(), [](std::function<void()> close) { close(); });
        domain = std::make_unique<PhoneDomain>(
            session, [backend = backend] { return backend->capabilities(); }, ItemIdentityTable(),
            [this](const ItemIdentityTable& table) {
                const std::lock_guard lock(mutex);
                persisted.append(table);
            },
            fakeRendering(), [](std::function<void()> job) { job(); });
    }

    qsizetype persists()
    {
        const std::lock_guard lock(mutex);
        return persisted.size();
    }

    QString local(const QByteArray& bytes)
    {
        static int n = 0;
        const QString file = dir.filePath(QStringLiteral("local-%1").arg(++n));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return file;
    }

    QString idOf(const QString& slashed)
    {
        auto id = domain->table().pathByID().key(path(slashed));
        EXPECT_FALSE(id.isEmpty()) << qPrintable(slashed);
        return id;
    }
};

TEST(PhoneDomainTest, RootRecordNeedsNoDeviceCallAndPersistsNothing)
{
    DomainRig rig;
    auto record = rig.domain->item(root());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->id(), root());
    EXPECT_EQ(record->parentID(), root());
    EXPECT_TRUE(record->name().isEmpty());
    EXPECT_TRUE(record->isFolder());
    EXPECT_FALSE(record->size());
    EXPECT_FALSE(record->modified());
    EXPECT_EQ(record->capabilitiesRawValue(), PhoneCapabilities::android.signedRawValue());
    EXPECT_EQ(rig.backend->opens(), 0);
    EXPECT_EQ(rig.persists(), 0);
}

TEST(PhoneDomainTest, UnknownIdentifiersFailBeforeAnyDeviceCall)
{
    DomainRig rig({{path(u"a.txt"_qs), "x"}});
    ASSERT_TRUE(rig.domain->list(root()));
    const int opens = rig.backend->opens();
    const QString known = rig.idOf(u"a.txt"_qs);
    const QString file = rig.local("new");
    const QString unknown = QStringLiteral("o99");
    const QList<std::pair<const char*, std::function<std::optional<PhoneError>()>>> cases = {
        {"item",
         [&] {
             auto r = rig.domain->item(unknown);
             return r ? std::nullopt : std::optional(r.error());
         }},
        {"list",
         [&] {
             auto r = rig.domain->list(unknown);
             return r ? std::nullopt : std::optional(r.error());
         }},
        {"download",
         [&] {
             auto r = rig.domain->download(unknown, file);
             return r ? std::nullopt : std::optional(r.error());
         }},
        {"upload",
         [&] {
             auto r = rig.domain->upload(file, unknown, u"n"_qs);
             return r ? std::nullopt : std::optional(r.error());
         }},
        {"replace",
         [&] {
             auto r = rig.domain->replaceContents(unknown, file);
             return r ? std::nullopt : std::optional(r.error());
         }},
        {"delete",
         [&] {
             auto r = rig.domain->delete_(unknown);
             return r ? std::nullopt : std::optional(r.error());
         }},
        {"rename",
         [&] {
             auto r = rig.domain->rename(unknown, u"n"_qs);
             return r ? std::nullopt : std::optional(r.error());
         }},
        {"move",
         [&] {
             auto r = rig.domain->move(unknown, root());
             return r ? std::nullopt : std::optional(r.error());
         }},
        {"move into unknown",
         [&] {
             auto r = rig.domain->move(known, unknown);
             return r ? std::nullopt : std::optional(r.error());
         }},
        {"createFolder",
         [&] {
             auto r = rig.domain->createFolder(u"n"_qs, unknown);
             return r ? std::nullopt : std::optional(r.error());
         }},
        {"pathOf",
         [&] {
             auto r = rig.domain->pathOf(unknown);
             return r ? std::nullopt : std::optional(r.error());
         }},
        {"thumbnail",
         [&] {
             auto answer = rig.domain->thumbnail(unknown, 64, u"r"_qs).result();
             return answer ? std::nullopt : std::optional(std::get<PhoneError>(answer.error()));
         }},
    };
    for (const auto& [name, run] : cases)
        EXPECT_EQ(run(), PhoneError::notFound) << name;
    EXPECT_EQ(rig.backend->opens(), opens);
    EXPECT_EQ(rig.backend->contents(path(u"a.txt"_qs)), QByteArray("x"));
}

TEST(PhoneDomainTest, ListingAllocatesInOrderAndPersistsOncePerChange)
{
    DomainRig rig({{path(u"a"_qs), "1"}, {path(u"b"_qs), "2"}, {path(u"c"_qs), "3"}});
    auto first = rig.domain->list(root());
    ASSERT_TRUE(first);
    QStringList ids;
    for (const auto& record : *first) {
        ids << record.id();
        EXPECT_EQ(record.parentID(), root());
    }
    EXPECT_EQ(ids, (QStringList{u"o1"_qs, u"o2"_qs, u"o3"_qs}));
    EXPECT_EQ(rig.persists(), 1);
    auto again = rig.domain->list(root());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size(), 3u);
    EXPECT_EQ(rig.persists(), 1);
    EXPECT_EQ(rig.domain->table().nextNumber(), 4u);
}

TEST(PhoneDomainTest, ListAllGivesAnObjectBeforeItsNewParentTheLowerNumber)
{
    // The folder itself is not stored, so the file is listed before its folder was ever seen.
    DomainRig rig({{path(u"DCIM/a.jpg"_qs), "1"}});
    auto all = rig.domain->listAll();
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 1u);
    EXPECT_EQ(all->front().id(), u"o1"_qs);
    EXPECT_EQ(all->front().parentID(), u"o2"_qs);
    EXPECT_EQ(rig.domain->pathOf(u"o2"_qs).value(), path(u"DCIM"_qs));
    EXPECT_EQ(rig.persists(), 1);
}

TEST(PhoneDomainTest, SubtreesKeepIdentifiersThroughRenamesAndMovesAndAreForgottenByDeletes)
{
    DomainRig rig({{path(u"A/b.txt"_qs), "b"}}, {path(u"A"_qs), path(u"D"_qs)});
    ASSERT_TRUE(rig.domain->list(root()));
    ASSERT_TRUE(rig.domain->list(rig.idOf(u"A"_qs)));
    const QString folder = rig.idOf(u"A"_qs);
    const QString file = rig.idOf(u"A/b.txt"_qs);
    const QString target = rig.idOf(u"D"_qs);

    auto renamed = rig.domain->rename(folder, u"C"_qs);
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->record.id(), folder);
    EXPECT_EQ(rig.domain->pathOf(file).value(), path(u"C/b.txt"_qs));

    auto moved = rig.domain->move(folder, target);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->record.id(), folder);
    EXPECT_EQ(moved->record.parentID(), target);
    EXPECT_EQ(rig.domain->pathOf(file).value(), path(u"D/C/b.txt"_qs));

    const qsizetype before = rig.persists();
    ASSERT_TRUE(rig.domain->delete_(folder));
    EXPECT_EQ(rig.domain->pathOf(folder).error(), PhoneError::notFound);
    EXPECT_EQ(rig.domain->pathOf(file).error(), PhoneError::notFound);
    EXPECT_EQ(rig.persists(), before + 1);
    EXPECT_EQ(rig.domain->table(), rig.persisted.last());
}

TEST(PhoneDomainTest, ThumbnailsClampTheSizeAndSkipShallowAndNonImageItems)
{
    DomainRig rig({{path(u"top.jpg"_qs), "t"}, {path(u"DCIM/p.jpg"_qs), "p"}, {path(u"DCIM/notes.txt"_qs), "n"}},
                  {path(u"DCIM"_qs)});
    rig.backend->setThumbnail(QByteArray("thumb"), path(u"DCIM/p.jpg"_qs));
    ASSERT_TRUE(rig.domain->list(root()));
    ASSERT_TRUE(rig.domain->list(rig.idOf(u"DCIM"_qs)));

    for (const QString& item : {u"top.jpg"_qs, u"DCIM/notes.txt"_qs, u"DCIM"_qs}) {
        auto answer = rig.domain->thumbnail(rig.idOf(item), 64, u"r"_qs).result();
        ASSERT_TRUE(answer) << qPrintable(item);
        EXPECT_FALSE(*answer) << qPrintable(item);
    }
    EXPECT_FALSE(rig.domain->thumbnail(root(), 64, u"r"_qs).result().value());
    EXPECT_TRUE(rig.backend->thumbnailRequests().isEmpty());

    const QString photo = rig.idOf(u"DCIM/p.jpg"_qs);
    EXPECT_EQ(rig.domain->thumbnail(photo, 0, u"r"_qs).result().value(), QByteArray("thumb"));
    EXPECT_EQ(rig.domain->thumbnail(photo, 5000, u"r"_qs).result().value(), QByteArray("thumb"));
    const QList<FakePhoneBackend::ThumbnailRequest> expected = {{path(u"DCIM/p.jpg"_qs), 16},
                                                                {path(u"DCIM/p.jpg"_qs), 1024}};
    EXPECT_EQ(rig.backend->thumbnailRequests(), expected);
}

struct ReplaceCase {
    const char* name;
    bool renameCapability;
    std::optional<std::pair<PhoneOperation, int>> failing;  // the operation and how many calls it lets through
    bool succeeds;
    QStringList logLines;
    bool temporaryStays;
    bool identifierOnTemporary;
};

void PrintTo(const ReplaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class PhoneDomainReplaceTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(PhoneDomainReplaceTest, ReplacesContentsKeepingTheIdentifier)
{
    const ReplaceCase& c = GetParam();
    PhoneCapabilities capabilities = PhoneCapabilities::android;
    if (!c.renameCapability)
        capabilities = PhoneCapabilities(capabilities.rawValue() & ~PhoneCapabilities::rename.rawValue());
    DomainRig rig({{path(u"Docs/report.txt"_qs), "old"}}, {path(u"Docs"_qs)}, capabilities);
    ASSERT_TRUE(rig.domain->list(root()));
    ASSERT_TRUE(rig.domain->list(rig.idOf(u"Docs"_qs)));
    const QString id = rig.idOf(u"Docs/report.txt"_qs);
    if (c.failing)
        rig.backend->failNext(c.failing->first, PhoneError::noSpace, c.failing->second);

    qv::test::LogCapture log;
    auto replaced = rig.domain->replaceContents(id, rig.local("new contents"));
    EXPECT_EQ(log.messages(u"app.quorvelle.phones"_qs).join(u'|').toStdString(), c.logLines.join(u'|').toStdString());
    const QRegularExpression temporary(u"^~quorvelle-[0-9a-f]{8}-report\\.txt$"_qs);
    auto folder = rig.backend->list(path(u"Docs"_qs), {});
    ASSERT_TRUE(folder);
    QStringList names;
    for (const auto& object : *folder)
        names << *object.path.name();
    const bool temporaryLeft =
        std::any_of(names.begin(), names.end(), [&](const QString& n) { return temporary.match(n).hasMatch(); });
    EXPECT_EQ(temporaryLeft, c.temporaryStays) << names.join(u',').toStdString();

    if (c.succeeds) {
        ASSERT_TRUE(replaced);
        EXPECT_EQ(replaced->record.id(), id);
        EXPECT_EQ(replaced->path, path(u"Docs/report.txt"_qs));
        EXPECT_EQ(rig.backend->contents(path(u"Docs/report.txt"_qs)), QByteArray("new contents"));
        EXPECT_EQ(rig.domain->pathOf(id).value(), path(u"Docs/report.txt"_qs));
    } else if (!c.identifierOnTemporary) {
        ASSERT_FALSE(replaced);
        EXPECT_EQ(replaced.error(), PhoneError::noSpace);
        EXPECT_EQ(rig.domain->pathOf(id).value(), path(u"Docs/report.txt"_qs));
        EXPECT_EQ(rig.backend->contents(path(u"Docs/report.txt"_qs)), QByteArray("old"));
    } else {
        ASSERT_FALSE(replaced);
        EXPECT_EQ(replaced.error(), PhoneError::noSpace);
        // The new contents survive under the temporary name and the identifier followed them.
        const PhonePath now = rig.domain->pathOf(id).value();
        EXPECT_TRUE(temporary.match(*now.name()).hasMatch());
        EXPECT_EQ(rig.backend->contents(now), QByteArray("new contents"));
        EXPECT_EQ(rig.domain->table(), rig.persisted.last());
    }
}

const QString kRefused = u"renomeação do temporário recusada; enviando de novo com o nome"_qs;
const QString kStays = u"temporário da troca de conteúdo não pôde ser apagado"_qs;

INSTANTIATE_TEST_SUITE_P(
    Cases, PhoneDomainReplaceTest,
    ::testing::Values(
        ReplaceCase{"renamed", true, std::nullopt, true, {}, false, false},
        ReplaceCase{"uploadedTwice", false, std::nullopt, true, {}, false, false},
        ReplaceCase{"renameRefused", true, std::pair{PhoneOperation::rename, 0}, true, {kRefused}, false, false},
        ReplaceCase{"secondUploadFails", false, std::pair{PhoneOperation::upload, 1}, false, {}, true, true},
        ReplaceCase{
            "temporaryCannotBeDeleted", false, std::pair{PhoneOperation::delete_, 1}, true, {kStays}, true, false},
        ReplaceCase{"existingCannotBeDeleted", false, std::pair{PhoneOperation::delete_, 0}, false, {}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PhoneDomainTest, TemporaryNameStaysWithinAPhoneNameCuttingAtWholeCharacters)
{
    // A family emoji (several code points) straddles the cut.
    const QString family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_qs;
    const QString longName = QString(228, QLatin1Char('a')) + family + u".jpg"_qs;
    const QString name = PhoneDomain::temporaryName(longName);
    EXPECT_LE(name.size(), PhoneDomain::kMaxNameLength);
    EXPECT_TRUE(name.endsWith(QString(228, QLatin1Char('a')))) << "the emoji is dropped whole";
    EXPECT_TRUE(QRegularExpression(u"^~quorvelle-[0-9a-f]{8}-a"_qs).match(name).hasMatch());
    EXPECT_EQ(PhoneDomain::temporaryName(u"x.txt"_qs).size(), 25);

    DomainRig rig({{path(QString(250, QLatin1Char('n'))), "old"}});
    ASSERT_TRUE(rig.domain->list(root()));
    auto replaced = rig.domain->replaceContents(u"o1"_qs, rig.local("new"));
    ASSERT_TRUE(replaced) << int(replaced.error());
    EXPECT_EQ(rig.backend->contents(path(QString(250, QLatin1Char('n')))), QByteArray("new"));
}

TEST(PhoneDomainTest, APersistIsCalledAgainOnlyAfterTheTableChanged)
{
    DomainRig rig({{path(u"a"_qs), "1"}});
    ASSERT_TRUE(rig.domain->list(root()));
    ASSERT_TRUE(rig.domain->list(root()));
    ASSERT_TRUE(rig.domain->item(u"o1"_qs));
    EXPECT_EQ(rig.persists(), 1);
    ASSERT_TRUE(rig.domain->createFolder(u"New"_qs, root()));
    EXPECT_EQ(rig.persists(), 2);
    EXPECT_EQ(rig.persisted.last().count(), 2);
}

TEST(PhoneDomainTest, SessionErrorsLeaveTheTableAsItWas)
{
    DomainRig rig({{path(u"a"_qs), "1"}, {path(u"b"_qs), "2"}});
    ASSERT_TRUE(rig.domain->list(root()));
    const ItemIdentityTable before = rig.domain->table();
    auto renamed = rig.domain->rename(u"o1"_qs, u"b"_qs);
    ASSERT_FALSE(renamed);
    EXPECT_EQ(renamed.error(), PhoneError::nameCollision);
    rig.backend->failNext(PhoneOperation::delete_, PhoneError::locked);
    EXPECT_EQ(rig.domain->delete_(u"o2"_qs).error(), PhoneError::locked);
    EXPECT_EQ(rig.domain->table(), before);
}

}  // namespace
}  // namespace qv::phones
