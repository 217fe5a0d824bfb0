#include <gtest/gtest.h>

#include "HandsetProvider/FileProviderErrors.h"
#include "HandsetProvider/PhoneItem.h"
#include "PhonesXPC/PhoneErrorCode.h"
#include "QuorvelleCore/Foundation/Sha256.h"

namespace qv::handsetprovider {
namespace {

using namespace std::chrono_literals;
using phonesxpc::PhoneItemDTO;
using Caps = quint32;
namespace IC = ItemCapabilities;

const QString kRoot = QStringLiteral("NSFileProviderRootContainerItemIdentifier");

PhoneItemDTO record(const QString& name, bool folder = false, qint64 bits = 127, const QString& parent = QStringLiteral("o1"),
                    std::optional<qint64> size = 12, std::optional<qv::WallClock::time_point> modified = std::nullopt,
                    std::optional<qv::WallClock::time_point> created = std::nullopt)
{
    return PhoneItemDTO(QStringLiteral("o9"), parent, name, folder, size, modified, created, bits);
}

qv::WallClock::time_point epochPlus(std::chrono::milliseconds ms)
{
    return qv::WallClock::time_point(std::chrono::duration_cast<qv::WallClock::duration>(ms));
}

TEST(PhoneItemTest, ContentTypesComeFromTheNamesExtension)
{
    const struct {
        QString name;
        bool folder;
        QString type;
    } cases[] = {
        {QStringLiteral("IMG_0001.JPG"), false, QStringLiteral("image/jpeg")},
        {QStringLiteral("a.jpg"), false, QStringLiteral("image/jpeg")},
        {QStringLiteral("clip.Mp4"), false, QStringLiteral("video/mp4")},
        {QStringLiteral("a.tar.gz"), false, QStringLiteral("application/gzip")},
        {QStringLiteral("README"), false, QStringLiteral("application/octet-stream")},
        {QStringLiteral("x.qzqzunclaimed"), false, QStringLiteral("application/octet-stream")},
        {QStringLiteral(".hidden"), false, QStringLiteral("application/octet-stream")},
        {QStringLiteral("trailing."), false, QStringLiteral("application/octet-stream")},
        {QString(), false, QStringLiteral("application/octet-stream")},
        {QStringLiteral("Fotos.jpg"), true, QStringLiteral("inode/directory")},
        {QStringLiteral("ação\n.png"), false, QStringLiteral("image/png")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PhoneItem(record(c.name, c.folder)).contentType(), c.type) << c.name.toStdString();
}

TEST(PhoneItemTest, NamesSizesAndDates)
{
    const PhoneItem unnamed(record(QString()));
    EXPECT_EQ(unnamed.filename(), QStringLiteral("-"));
    EXPECT_EQ(unnamed.itemIdentifier(), QStringLiteral("o9"));
    EXPECT_EQ(unnamed.parentItemIdentifier(), QStringLiteral("o1"));
    EXPECT_EQ(unnamed.documentSize(), 12);

    const auto modified = epochPlus(1500ms);
    const auto created = epochPlus(500ms);
    const PhoneItem onlyModified(record(QStringLiteral("a"), false, 127, QStringLiteral("o1"), std::nullopt, modified));
    EXPECT_EQ(onlyModified.documentSize(), std::nullopt);
    EXPECT_EQ(onlyModified.contentModificationDate(), modified);
    EXPECT_EQ(onlyModified.creationDate(), modified);

    const PhoneItem both(record(QStringLiteral("a"), false, 127, QStringLiteral("o1"), 1, modified, created));
    EXPECT_EQ(both.creationDate(), created);
    const PhoneItem neither(record(QStringLiteral("a")));
    EXPECT_EQ(neither.creationDate(), std::nullopt);
    EXPECT_EQ(neither.contentModificationDate(), std::nullopt);
}

TEST(PhoneItemTest, CapabilitiesOfFoldersFilesAndStorages)
{
    const Caps all = IC::reading | IC::writing | IC::renaming | IC::reparenting | IC::deleting;
    const struct {
        qint64 bits;
        bool folder;
        bool storage;
        Caps expected;
    } cases[] = {
        {127, false, false, all},
        {127, true, false, all},
        {127, false, true, IC::reading | IC::writing},
        {127, true, true, IC::reading | IC::writing},
        {3, false, false, IC::reading},          // an iPhone's file
        {3, true, false, IC::reading},           // an iPhone's folder
        {64, true, false, IC::writing},          // children, yet not readable
        {4, true, false, IC::writing},
        {2 | 4, false, false, IC::reading},      // upload without delete: not writable
        {2 | 4 | 8, false, false, IC::reading | IC::writing | IC::deleting},
        {16 | 32, false, true, 0},
        {16 | 32, true, false, IC::renaming | IC::reparenting},
        {0, false, false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PhoneItem::capabilities(c.bits, c.folder, c.storage), c.expected)
            << c.bits << " folder " << c.folder << " storage " << c.storage;
    }
    // A storage is an item right under the root container, exactly.
    EXPECT_EQ(PhoneItem(record(QStringLiteral("Interno"), true, 127, kRoot)).capabilities(), IC::reading | IC::writing);
    EXPECT_EQ(PhoneItem(record(QStringLiteral("x"), true, 127, kRoot + u' ')).capabilities(), all);
}

TEST(PhoneItemTest, VersionsFollowSizeDateParentAndNameOnly)
{
    const auto modified = epochPlus(1500ms);
    const PhoneItemDTO base(QStringLiteral("o9"), QStringLiteral("o1"), QStringLiteral("a.jpg"), false, 12, modified,
                            std::nullopt, 127);
    EXPECT_EQ(PhoneItem::contentText(base), QStringLiteral("12|1.5"));
    const ItemVersion version = PhoneItem::version(base);
    EXPECT_EQ(version.content, QByteArrayLiteral("12|1.5"));
    EXPECT_EQ(version.metadata, qv::Sha256::digest(QByteArrayLiteral("12|1.5|o1|a.jpg")));

    EXPECT_EQ(PhoneItem::contentText(record(QStringLiteral("a"), false, 1, QStringLiteral("o1"), std::nullopt)),
              QStringLiteral("-1|0.0"));
    EXPECT_EQ(PhoneItem::contentText(record(QStringLiteral("a"), false, 1, QStringLiteral("o1"), 0, epochPlus(2000ms))),
              QStringLiteral("0|2.0"));
    EXPECT_EQ(PhoneItem::contentText(record(QStringLiteral("a"), false, 1, QStringLiteral("o1"), 0, epochPlus(-250ms))),
              QStringLiteral("0|-0.25"));

    const PhoneItemDTO otherBitsAndCreation(QStringLiteral("o9"), QStringLiteral("o1"), QStringLiteral("a.jpg"), true,
                                            12, modified, epochPlus(1ms), 3);
    EXPECT_EQ(PhoneItem::version(otherBitsAndCreation), version);
    const PhoneItemDTO renamed(QStringLiteral("o9"), QStringLiteral("o1"), QStringLiteral("b.jpg"), false, 12, modified,
                               std::nullopt, 127);
    EXPECT_EQ(PhoneItem::version(renamed).content, version.content);
    EXPECT_NE(PhoneItem::version(renamed).metadata, version.metadata);
    const PhoneItemDTO moved(QStringLiteral("o9"), QStringLiteral("o2"), QStringLiteral("a.jpg"), false, 12, modified,
                             std::nullopt, 127);
    EXPECT_NE(PhoneItem::version(moved).metadata, version.metadata);
    const PhoneItemDTO grown(QStringLiteral("o9"), QStringLiteral("o1"), QStringLiteral("a.jpg"), false, 13, modified,
                             std::nullopt, 127);
    EXPECT_NE(PhoneItem::version(grown).content, version.content);
    EXPECT_NE(PhoneItem::version(grown).metadata, version.metadata);
    EXPECT_EQ(PhoneItem(base).itemVersion(), version);
}

TEST(PhoneItemTest, TheRootItemIsAReadableFolderOfFixedVersion)
{
    const PhoneRootItem root(QStringLiteral("Pixel de Ana"));
    EXPECT_EQ(root.filename(), QStringLiteral("Pixel de Ana"));
    EXPECT_EQ(root.itemIdentifier(), kRoot);
    EXPECT_EQ(root.parentItemIdentifier(), kRoot);
    EXPECT_EQ(root.contentType(), QStringLiteral("inode/directory"));
    EXPECT_EQ(root.capabilities(), IC::reading);
    EXPECT_EQ(root.itemVersion(), (ItemVersion{"1", "1"}));
}

qv::SuiteError phones(qint64 code, const QString& message = {})
{
    return {phonesxpc::phoneErrorCodeDomain(), code, message};
}

TEST(FileProviderErrorsTest, EveryPhonesCodeWithAndWithoutAnItem)
{
    const QString fp = QStringLiteral("NSFileProviderErrorDomain");
    const QString cocoa = QStringLiteral("NSCocoaErrorDomain");
    const struct {
        qint64 code;
        QString domain;
        qint64 translated;
    } cases[] = {
        {0, fp, -1004},     {1, fp, -1004},     {2, fp, -1004},     {3, fp, -1003},
        {4, cocoa, 642},    {5, fp, -1001},     {6, cocoa, 3328},   {7, fp, -1005},
        {8, cocoa, 256},    {9, cocoa, 3328},   {10, cocoa, 256},   {12, cocoa, 256},
        {-1, cocoa, 256},
    };
    for (const auto& c : cases) {
        for (const QString& message : {QString(), QStringLiteral("Telefone bloqueado")}) {
            for (const std::optional<QString>& item : {std::optional<QString>(), std::optional(QStringLiteral("o7"))}) {
                const ProviderError out = FileProviderErrors::translate(phones(c.code, message), item);
                EXPECT_EQ(out.error, (qv::SuiteError{c.domain, c.translated, message})) << c.code;
                EXPECT_EQ(out.nonExistentItem, c.code == 7 ? item : std::nullopt) << c.code;
            }
        }
    }
}

TEST(FileProviderErrorsTest, SystemErrorsPassUnchangedAndOtherDomainsBecomeReadUnknown)
{
    const qv::SuiteError fp{QStringLiteral("NSFileProviderErrorDomain"), -1002, QStringLiteral("x")};
    const qv::SuiteError cocoa{QStringLiteral("NSCocoaErrorDomain"), 4, QString()};
    EXPECT_EQ(FileProviderErrors::translate(fp, QStringLiteral("o1")), (ProviderError{fp, std::nullopt}));
    EXPECT_EQ(FileProviderErrors::translate(cocoa, std::nullopt), (ProviderError{cocoa, std::nullopt}));
    const qv::SuiteError posix{QStringLiteral("posix"), 5, QStringLiteral("E/S")};
    EXPECT_EQ(FileProviderErrors::translate(posix, QStringLiteral("o1")).error,
              (qv::SuiteError{QStringLiteral("NSCocoaErrorDomain"), 256, QStringLiteral("E/S")}));
}

}  // namespace
}  // namespace qv::handsetprovider
