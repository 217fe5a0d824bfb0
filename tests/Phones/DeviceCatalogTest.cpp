#include <gtest/gtest.h>

#include "Phones/DeviceCatalog.h"

namespace qv::phones {
namespace {

using phonescore::PhoneObject;
using phonescore::PhonePath;
using Storage = DeviceCatalog::Storage;

WallClock::time_point catalogAt(qint64 seconds)
{
    return WallClock::time_point(std::chrono::seconds(seconds));
}

const WallClock::time_point kCatalogLoadTime = catalogAt(1'800'000'000);

PhonePath catalogPath(std::initializer_list<QString> components)
{
    return PhonePath(QStringList(components));
}

CameraItemSnapshot catalogFolder(qint64 id, QStringList components, std::optional<qint64> modified = {})
{
    return CameraItemSnapshot{id,
                              std::move(components),
                              true,
                              std::nullopt,
                              modified ? std::optional(catalogAt(*modified)) : std::nullopt,
                              std::nullopt,
                              0};
}

CameraItemSnapshot catalogFile(qint64 id, QStringList components, qint64 size, std::optional<qint64> modified = {},
                               quint32 handle = 0)
{
    return CameraItemSnapshot{id,
                              std::move(components),
                              false,
                              size,
                              modified ? std::optional(catalogAt(*modified)) : std::nullopt,
                              std::nullopt,
                              handle};
}

DeviceCatalog oneStorageCatalog(const QList<CameraItemSnapshot>& items)
{
    DeviceCatalog catalog({Storage{0x10001, u"Armazenamento interno"_qs, {}, {}}}, catalogAt(1));
    catalog.load(items, kCatalogLoadTime);
    return catalog;
}

QList<PhonePath> catalogPaths(const QList<PhoneObject>& objects)
{
    QList<PhonePath> out;
    for (const PhoneObject& o : objects)
        out.append(o.path);
    return out;
}

const QString kInternal = u"Armazenamento interno"_qs;

TEST(DeviceCatalogTest, LoadSkipsNamelessItemsKeepsTheLaterOfTwoAndSynthesisesAncestors)
{
    const DeviceCatalog catalog = oneStorageCatalog({
        catalogFile(1, {}, 10),
        catalogFile(2, {u"DCIM"_qs, u"Câmera\nnova"_qs, u"IMG_0001.JPG"_qs}, 5'000'000'000, 100, 0x42),
        catalogFile(3, {u"Notas.txt"_qs}, 1),
        catalogFile(4, {u"Notas.txt"_qs}, 2, std::nullopt, 0x43),
    });
    const auto deep = catalog.entry(catalogPath({kInternal, u"DCIM"_qs, u"Câmera\nnova"_qs, u"IMG_0001.JPG"_qs}));
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->id, 2);
    EXPECT_EQ(deep->size, 5'000'000'000);
    EXPECT_EQ(deep->ptpHandle, 0x42u);
    const DeviceCatalog::Entry synthesised{-1, true, std::nullopt, std::nullopt, std::nullopt, 0};
    EXPECT_EQ(catalog.entry(catalogPath({kInternal, u"DCIM"_qs})), synthesised);
    EXPECT_EQ(catalog.entry(catalogPath({kInternal, u"DCIM"_qs, u"Câmera\nnova"_qs})), synthesised);
    EXPECT_FALSE(catalog.entry(catalogPath({kInternal})));
    EXPECT_FALSE(catalog.entry(PhonePath::root()));
    EXPECT_EQ(catalog.entry(catalogPath({kInternal, u"Notas.txt"_qs}))->id, 4);
    EXPECT_EQ(catalog.entry(catalogPath({kInternal, u"Notas.txt"_qs}))->size, 2);
    // The nameless item made nothing: the storage's root holds DCIM and the notes only.
    EXPECT_EQ(catalog.catalogChildren(catalogPath({kInternal})).size(), 2);
    EXPECT_EQ(catalog.readAt(), kCatalogLoadTime);
}

// Files of one folder whose names are one name here (alike, or alike once normalized) stay apart by their handles:
// the lowest handle keeps the plain path, whatever the snapshot's order, and each keeps its own spelling.
TEST(DeviceCatalogTest, FilesOfOneNameStayApartByTheirHandles)
{
    const QString composed = u"caf\u00e9.txt"_qs;
    const QString decomposed = u"cafe\u0301.txt"_qs;
    const DeviceCatalog catalog = oneStorageCatalog({
        catalogFile(1, {u"DCIM"_qs, composed}, 8, std::nullopt, 0x50),
        catalogFile(2, {u"DCIM"_qs, decomposed}, 10, std::nullopt, 0x20),
        catalogFile(3, {u"DCIM"_qs, u"dup.jpg"_qs}, 3, std::nullopt, 0x31),
        catalogFile(4, {u"DCIM"_qs, u"dup.jpg"_qs}, 4, std::nullopt, 0x30),
        catalogFile(5, {u"DCIM"_qs, u"dup.jpg"_qs}, 5, std::nullopt, 0x32),
    });
    const PhonePath dcim = catalogPath({kInternal, u"DCIM"_qs});
    const QList<PhoneObject> children = catalog.catalogChildren(dcim);
    ASSERT_EQ(children.size(), 5);
    struct Expected {
        PhonePath path;
        QString name;
        qint64 size;
    };
    const Expected expected[] = {
        {dcim.appending(decomposed), decomposed, 10},
        {dcim.appending(composed, 0x50), composed, 8},
        {dcim.appending(u"dup.jpg"_qs), u"dup.jpg"_qs, 4},
        {dcim.appending(u"dup.jpg"_qs, 0x31), u"dup.jpg"_qs, 3},
        {dcim.appending(u"dup.jpg"_qs, 0x32), u"dup.jpg"_qs, 5},
    };
    for (const auto& [path, name, size] : expected) {
        SCOPED_TRACE(size);
        const auto object =
            std::find_if(children.cbegin(), children.cend(), [&path](const PhoneObject& o) { return o.path == path; });
        ASSERT_NE(object, children.cend());
        EXPECT_EQ(object->path.name(), name);
        EXPECT_EQ(object->size, size);
        EXPECT_EQ(catalog.handle(path), catalog.entry(path)->ptpHandle);
    }
    EXPECT_EQ(catalog.allObjects().size(), 1 + 1 + 5);
}

TEST(DeviceCatalogTest, LoadingWithoutStoragesOnlyEmptiesTheSnapshotAndSetsTheTime)
{
    DeviceCatalog catalog({}, catalogAt(5));
    catalog.remember(9, catalogPath({u"X"_qs, u"a"_qs}));
    catalog.load({catalogFile(1, {u"a"_qs}, 1)}, kCatalogLoadTime);
    EXPECT_EQ(catalog.readAt(), kCatalogLoadTime);
    EXPECT_TRUE(catalog.rootListing().isEmpty());
    EXPECT_TRUE(catalog.allObjects().isEmpty());
    EXPECT_EQ(catalog.handle(catalogPath({u"X"_qs, u"a"_qs})), 9u) << "remembered handles survive a load";
}

TEST(DeviceCatalogTest, FolderDates)
{
    const DeviceCatalog catalog = oneStorageCatalog({
        catalogFolder(1, {u"Vazia"_qs}),
        catalogFolder(2, {u"Própria"_qs}, 50),
        catalogFile(3, {u"Própria"_qs, u"x"_qs}, 1, 900),
        catalogFolder(4, {u"A"_qs}),
        catalogFile(5, {u"A"_qs, u"t1"_qs}, 1, 100),
        catalogFile(6, {u"A"_qs, u"B"_qs, u"C"_qs, u"t2"_qs}, 1, 200),
        catalogFile(7, {u"A"_qs, u"B"_qs, u"older"_qs}, 1, 150),
    });
    struct Case {
        PhonePath folder;
        WallClock::time_point expected;
    } const cases[] = {
        {catalogPath({kInternal, u"Vazia"_qs}), kCatalogLoadTime},
        {catalogPath({kInternal, u"Própria"_qs}), catalogAt(50)},
        {catalogPath({kInternal, u"A"_qs, u"B"_qs, u"C"_qs}), catalogAt(200)},
        {catalogPath({kInternal, u"A"_qs, u"B"_qs}), catalogAt(200)},
        {catalogPath({kInternal, u"A"_qs}), catalogAt(200)},
        {catalogPath({kInternal}), catalogAt(900)},
    };
    QHash<PhonePath, PhoneObject> all;
    for (const PhoneObject& o : catalog.allObjects())
        all.insert(o.path, o);
    for (const Case& c : cases) {
        ASSERT_TRUE(all.contains(c.folder)) << c.folder.components().join(u'/').toStdString();
        EXPECT_EQ(all.value(c.folder).modified, c.expected) << c.folder.components().join(u'/').toStdString();
    }
    EXPECT_EQ(catalog.rootListing().value(0).modified, catalogAt(900));
    const PhoneObject file{catalogPath({kInternal, u"f"_qs}), false, 1, std::nullopt, std::nullopt};
    EXPECT_EQ(catalog.dated(file), file) << "files are never dated";
}

TEST(DeviceCatalogTest, HandlesOfRootsFoldersAndFiles)
{
    DeviceCatalog catalog = oneStorageCatalog({
        catalogFile(1, {u"DCIM"_qs, u"a.jpg"_qs}, 1, std::nullopt, 0x30),
        catalogFile(2, {u"sem handle"_qs}, 1),
    });
    const PhonePath file = catalogPath({kInternal, u"DCIM"_qs, u"a.jpg"_qs});
    EXPECT_EQ(catalog.handle(catalogPath({kInternal})), 0xFFFFFFFFu);
    EXPECT_FALSE(catalog.handle(catalogPath({u"Outro"_qs})));
    EXPECT_FALSE(catalog.handle(catalogPath({kInternal, u"DCIM"_qs})));
    EXPECT_FALSE(catalog.handle(catalogPath({kInternal, u"sem handle"_qs})));
    EXPECT_EQ(catalog.handle(file), 0x30u);
    EXPECT_FALSE(catalog.entry(quint32(0)));
    EXPECT_EQ(catalog.entry(quint32(0x30))->id, 1);
    EXPECT_FALSE(catalog.entry(quint32(0x31)));
    catalog.remember(0x77, catalogPath({kInternal, u"DCIM"_qs}));
    catalog.remember(0x78, file);
    EXPECT_EQ(catalog.handle(catalogPath({kInternal, u"DCIM"_qs})), 0x77u);
    EXPECT_EQ(catalog.handle(file), 0x78u) << "a remembered handle wins";
    EXPECT_FALSE(catalog.entry(quint32(0x78))) << "remembering does not index";
    EXPECT_TRUE(catalog.isKnownFolder(catalogPath({kInternal})));
    EXPECT_TRUE(catalog.isKnownFolder(catalogPath({kInternal, u"DCIM"_qs})));
    EXPECT_FALSE(catalog.isKnownFolder(file));
    EXPECT_FALSE(catalog.isKnownFolder(PhonePath::root()));
}

TEST(DeviceCatalogTest, StorageReplacementKeepsOrDropsWhatMTPTaught)
{
    const QList<Storage> two{{1, u"Interno"_qs, {}, {}}, {2, u"Cartão SD"_qs, {}, {}}};
    struct Case {
        const char* what;
        QList<Storage> replacement;
        bool kept;
    } const cases[] = {
        {"same ids and names, new space", {{1, u"Interno"_qs, 1000, 10}, {2, u"Cartão SD"_qs, 64, 1}}, true},
        {"a storage renamed", {{1, u"Interno"_qs, {}, {}}, {2, u"SD"_qs, {}, {}}}, false},
        {"another id", {{1, u"Interno"_qs, {}, {}}, {3, u"Cartão SD"_qs, {}, {}}}, false},
        {"one storage fewer", {{1, u"Interno"_qs, {}, {}}}, false},
    };
    for (const Case& c : cases) {
        DeviceCatalog catalog(two, catalogAt(1));
        const PhonePath onCard = catalogPath({u"Cartão SD"_qs, u"Música"_qs});
        const PhonePath inside = catalogPath({u"Interno"_qs, u"DCIM"_qs});
        EXPECT_TRUE(catalog.isListedByMTP(onCard)) << "a second storage is listed through MTP";
        EXPECT_TRUE(catalog.isListedByMTP(catalogPath({u"Cartão SD"_qs})));
        EXPECT_FALSE(catalog.isListedByMTP(inside));
        catalog.remember(5, inside);
        catalog.markListedByMTP(inside);
        catalog.recordListing(inside, {PhoneObject{inside.appending(u"x"_qs), false, 3, catalogAt(70), {}}});
        catalog.replaceStorages(c.replacement);
        EXPECT_EQ(catalog.storages(), c.replacement) << c.what;
        EXPECT_EQ(catalog.handle(inside).has_value(), c.kept) << c.what;
        EXPECT_EQ(catalog.isListedByMTP(inside), c.kept) << c.what;
        EXPECT_EQ(catalog.allObjects().size(), c.replacement.size() + (c.kept ? 1 : 0)) << c.what;
        if (!c.kept)
            EXPECT_EQ(catalog.isListedByMTP(onCard), c.replacement.size() > 1 && c.replacement[1].name == u"Cartão SD")
                << c.what;
    }
    DeviceCatalog catalog(two, catalogAt(1));
    catalog.updateSpace(2, 500, std::nullopt);
    catalog.updateSpace(9, 1, 1);
    EXPECT_EQ(catalog.storages()[1], (Storage{2, u"Cartão SD"_qs, 500, std::nullopt}));
    EXPECT_EQ(catalog.storages()[0], two[0]);
}

TEST(DeviceCatalogTest, RecordFeedsTheListingNotTheSnapshot)
{
    DeviceCatalog catalog = oneStorageCatalog({
        catalogFolder(1, {u"DCIM"_qs}),
        catalogFile(2, {u"DCIM"_qs, u"a.jpg"_qs}, 1, 100, 0x10),
    });
    const PhonePath dcim = catalogPath({kInternal, u"DCIM"_qs});
    const PhoneObject upload{dcim.appending(u"Enviado\nhoje.mov"_qs), false, 0x1'0000'0000, catalogAt(500), {}};
    catalog.record(upload);
    EXPECT_EQ(catalogPaths(catalog.catalogChildren(dcim)), QList<PhonePath>{dcim.appending(u"a.jpg"_qs)});
    const QList<PhonePath> all = catalogPaths(catalog.allObjects());
    EXPECT_EQ(all, (QList<PhonePath>{catalogPath({kInternal}), dcim, dcim.appending(u"Enviado\nhoje.mov"_qs),
                                     dcim.appending(u"a.jpg"_qs)}));
    EXPECT_EQ(catalog.allObjects()[1].modified, catalogAt(500)) << "the recorded object dates its folder";
    // Recording the same path again replaces it; recording at the top level does nothing.
    PhoneObject bigger = upload;
    bigger.size = 0x7FFF'FFFF'FFFF'FFFF;
    catalog.record(bigger);
    catalog.record(PhoneObject{catalogPath({u"solto"_qs}), false, 1, {}, {}});
    const auto objects = catalog.allObjects();
    ASSERT_EQ(objects.size(), 4);
    EXPECT_EQ(objects[2].size, 0x7FFF'FFFF'FFFF'FFFF);
}

TEST(DeviceCatalogTest, RelocateMovesASubtreeWithItsHandlesAndDates)
{
    DeviceCatalog catalog = oneStorageCatalog({
        catalogFolder(1, {u"Velha"_qs}),
        catalogFile(2, {u"Velha"_qs, u"a.jpg"_qs}, 4, 300, 0x21),
        catalogFile(3, {u"Velha"_qs, u"Sub"_qs, u"b.jpg"_qs}, 5, 400, 0x22),
        catalogFolder(4, {u"Nova"_qs}),
        catalogFile(5, {u"Nova"_qs, u"stale"_qs}, 1, 1, 0x23),
    });
    const PhonePath from = catalogPath({kInternal, u"Velha"_qs});
    const PhonePath to = catalogPath({kInternal, u"Nova"_qs});
    catalog.remember(0x99, from.appending(u"Sub"_qs));
    catalog.relocate(from, to);
    EXPECT_FALSE(catalog.entry(from));
    EXPECT_FALSE(catalog.isKnownFolder(from));
    EXPECT_FALSE(catalog.entry(to.appending(u"stale"_qs))) << "what lay at the target is forgotten";
    EXPECT_EQ(catalog.handle(to.appending(u"a.jpg"_qs)), 0x21u);
    EXPECT_EQ(catalog.handle(to.appending(u"Sub"_qs)), 0x99u);
    EXPECT_EQ(catalog.entry(quint32(0x22))->size, 5);
    EXPECT_FALSE(catalog.entry(quint32(0x23)));
    EXPECT_TRUE(catalog.isListedByMTP(to));
    EXPECT_TRUE(catalog.isListedByMTP(to.appending(u"Sub"_qs)));
    EXPECT_EQ(catalogPaths(catalog.catalogChildren(to)).size(), 2);
    EXPECT_EQ(catalog.dated(PhoneObject{to, true, {}, {}, {}}).modified, catalogAt(400));

    // Moves that would lose the subtree or leave an entry above the items change nothing.
    const auto before = catalog.allObjects();
    catalog.relocate(to, to);
    catalog.relocate(to, to.appending(u"Sub"_qs).appending(u"dentro"_qs));
    catalog.relocate(to, catalogPath({kInternal}));
    catalog.relocate(catalogPath({kInternal}), to);
    EXPECT_EQ(catalog.allObjects(), before);
}

TEST(DeviceCatalogTest, RelocateRewritesMTPListingsAndTheSourceListing)
{
    DeviceCatalog catalog = oneStorageCatalog({catalogFolder(1, {u"P"_qs})});
    const PhonePath parent = catalogPath({kInternal, u"P"_qs});
    const PhonePath folder = parent.appending(u"Álbum"_qs);
    catalog.record(PhoneObject{folder, true, {}, {}, {}});
    catalog.recordListing(folder, {PhoneObject{folder.appending(u"x"_qs), false, 1, catalogAt(10), {}}});
    catalog.markListedByMTP(folder);
    const PhonePath renamed = parent.appending(u"Álbum 2"_qs);
    catalog.relocate(folder, renamed);
    EXPECT_EQ(catalogPaths(catalog.allObjects()),
              (QList<PhonePath>{catalogPath({kInternal}), parent, renamed.appending(u"x"_qs)}))
        << "the renamed folder waits for its record in the parent";
    catalog.record(PhoneObject{renamed, true, {}, {}, {}});
    EXPECT_EQ(catalogPaths(catalog.allObjects()),
              (QList<PhonePath>{catalogPath({kInternal}), parent, renamed, renamed.appending(u"x"_qs)}));
    EXPECT_TRUE(catalog.isListedByMTP(renamed));
    EXPECT_FALSE(catalog.isListedByMTP(folder));
}

TEST(DeviceCatalogTest, ForgetRemovesSubtreesAndTheRootEmptiesEverything)
{
    DeviceCatalog catalog = oneStorageCatalog({
        catalogFolder(1, {u"A"_qs}),
        catalogFile(2, {u"A"_qs, u"B"_qs, u"c"_qs}, 1, 5, 0x51),
        catalogFile(3, {u"AB"_qs}, 1, 6, 0x52),
    });
    const PhonePath a = catalogPath({kInternal, u"A"_qs});
    catalog.record(PhoneObject{a.appending(u"novo"_qs), false, 1, {}, {}});
    catalog.remember(0x60, a.appending(u"B"_qs));
    catalog.forget(a.appending(u"B"_qs));
    EXPECT_EQ(
        catalogPaths(catalog.allObjects()),
        (QList<PhonePath>{catalogPath({kInternal}), a, a.appending(u"novo"_qs), catalogPath({kInternal, u"AB"_qs})}));
    EXPECT_FALSE(catalog.entry(quint32(0x51)));
    EXPECT_FALSE(catalog.handle(a.appending(u"B"_qs)));
    catalog.forget(a.appending(u"novo"_qs));
    EXPECT_EQ(catalog.allObjects().size(), 3) << "the parent's listing loses the forgotten object";
    EXPECT_TRUE(catalog.entry(catalogPath({kInternal, u"AB"_qs}))) << "a sibling sharing a prefix stays";

    DeviceCatalog two({{1, u"I"_qs, {}, {}}, {2, u"SD"_qs, {}, {}}}, catalogAt(1));
    two.load({catalogFile(1, {u"f"_qs}, 1, 1, 3)}, kCatalogLoadTime);
    two.remember(4, catalogPath({u"SD"_qs, u"g"_qs}));
    two.forget(PhonePath::root());
    EXPECT_EQ(two.storages().size(), 2);
    EXPECT_FALSE(two.entry(catalogPath({u"I"_qs, u"f"_qs})));
    EXPECT_FALSE(two.handle(catalogPath({u"SD"_qs, u"g"_qs})));
    EXPECT_FALSE(two.isListedByMTP(catalogPath({u"SD"_qs, u"g"_qs})));
    EXPECT_EQ(catalogPaths(two.allObjects()), (QList<PhonePath>{catalogPath({u"I"_qs}), catalogPath({u"SD"_qs})}));
}

TEST(DeviceCatalogTest, AllObjectsSortsByComponents)
{
    const DeviceCatalog catalog = oneStorageCatalog({
        catalogFile(1, {u"Ab"_qs}, 1),
        catalogFile(2, {u"A"_qs, u"b"_qs}, 1),
        catalogFile(3, {u"a"_qs}, 1),
        catalogFile(4, {u"A"_qs, u"Z\nz"_qs}, 1),
    });
    EXPECT_EQ(
        catalogPaths(catalog.allObjects()),
        (QList<PhonePath>{catalogPath({kInternal}), catalogPath({kInternal, u"A"_qs}),
                          catalogPath({kInternal, u"A"_qs, u"Z\nz"_qs}), catalogPath({kInternal, u"A"_qs, u"b"_qs}),
                          catalogPath({kInternal, u"Ab"_qs}), catalogPath({kInternal, u"a"_qs})}));
}

}  // namespace
}  // namespace qv::phones
