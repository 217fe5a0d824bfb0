#include <QDir>

#include "Common/LogCapture.h"
#include "EnumeratorFixture.h"
#include "Phones/PhonesService.h"
#include "PhonesCore/FakePhoneBackend.h"

namespace qv::handsetprovider::test {
namespace {

using phones::PhonesService;
using phonescore::FakePhoneBackend;
using phonescore::PhonePath;

const QString kE2eSerial = QStringLiteral("S1");
const QString kE2eRoot = QStringLiteral("NSFileProviderRootContainerItemIdentifier");

PhonePath path(const QString& slashed)
{
    return PhonePath(slashed.split(QLatin1Char('/'), Qt::SkipEmptyParts));
}

std::vector<PhoneItemDTO> serviceList(PhonesService& service, const QString& folder)
{
    std::promise<phonesxpc::RecordsAnswer> answer;
    service.list(kE2eSerial, folder, [&](phonesxpc::RecordsAnswer reply) { answer.set_value(std::move(reply)); });
    auto future = answer.get_future();
    EXPECT_EQ(future.wait_for(30s), std::future_status::ready);
    auto reply = future.get();
    EXPECT_FALSE(reply.error);
    return reply.items.value_or(std::vector<PhoneItemDTO>{});
}

void expectSameItems(const std::vector<PhoneItem>& items, const std::vector<PhoneItemDTO>& records)
{
    ASSERT_EQ(items.size(), records.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const PhoneItem expected(records[i]);
        EXPECT_EQ(items[i].itemIdentifier(), records[i].id());
        EXPECT_EQ(items[i].parentItemIdentifier(), records[i].parentID());
        EXPECT_EQ(items[i].filename(), records[i].name());
        EXPECT_EQ(items[i].capabilities(), expected.capabilities());
        EXPECT_EQ(items[i].itemVersion(), expected.itemVersion());
    }
}

using EndToEndTest = ChannelFixture;

TEST_F(EndToEndTest, ListingsOfAPhoneAndAnchorsThatExpireWithACatalogueChange)
{
    qv::test::LogCapture capture;
    QTemporaryDir serviceDir;
    auto backend = std::make_shared<FakePhoneBackend>(
        phonescore::PhoneKind::android,
        QHash<PhonePath, QByteArray>{{path(QStringLiteral("Interno/DCIM/a.jpg")), "jpeg"},
                                     {path(QStringLiteral("Interno/ação\n.txt")), "text"}},
        QList<PhonePath>{path(QStringLiteral("Interno")), path(QStringLiteral("Interno/DCIM")),
                         path(QStringLiteral("Interno/Vazia"))});
    auto service = std::make_shared<PhonesService>(
        phones::IdentityStore(serviceDir.filePath(QStringLiteral("ids"))),
        serviceDir.filePath(QStringLiteral("cache/quorvelle/phones/transfer")),
        phones::ThumbnailRendering::none());
    service->attach(kE2eSerial, backend, std::make_shared<phonescore::ManualSleeper>());

    AgentLink agent(socketPath(), service);
    ASSERT_TRUE(agent.notice(kE2eSerial));
    auto anchors = std::make_shared<SyncAnchors>();
    PhoneEnumerator root(kE2eRoot, kE2eSerial, channel, anchors);

    const auto rootPage = runPage(root, QByteArray());
    ASSERT_EQ(rootPage->deliveries.size(), 1u);
    const auto storages = serviceList(*service, kE2eRoot);
    expectSameItems(rootPage->deliveries[0], storages);
    ASSERT_EQ(storages.size(), 1u);
    EXPECT_EQ(rootPage->deliveries[0][0].filename(), QStringLiteral("Interno"));
    EXPECT_EQ(rootPage->deliveries[0][0].parentItemIdentifier(), kE2eRoot);
    // A storage keeps its place and name whatever the phone allows.
    EXPECT_EQ(rootPage->deliveries[0][0].capabilities(), ItemCapabilities::reading | ItemCapabilities::writing);

    PhoneEnumerator storage(storages[0].id(), kE2eSerial, channel, anchors);
    const auto storagePage = runPage(storage, QByteArray());
    ASSERT_EQ(storagePage->deliveries.size(), 1u);
    expectSameItems(storagePage->deliveries[0], serviceList(*service, storages[0].id()));
    QStringList names;
    for (const PhoneItem& item : storagePage->deliveries[0])
        names << item.filename();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("DCIM"), QStringLiteral("Vazia"), QStringLiteral("ação\n.txt")}));

    const QByteArray before = currentAnchor(root);
    EXPECT_EQ(before, service->anchor(kE2eSerial).toUtf8());
    EXPECT_EQ(runChanges(root, before)->changesUpTo, before);

    service->catalogChanged(kE2eSerial);
    const auto expired = runChanges(storage, before);
    ASSERT_TRUE(expired->error);
    EXPECT_EQ(expired->error->error.code, -1002);
    const QByteArray after = currentAnchor(root);
    EXPECT_NE(after, before);
    EXPECT_EQ(runChanges(storage, after)->changesUpTo, after);

    channel.reset();
    EXPECT_TRUE(service->waitForIdle(30s));
}

}  // namespace
}  // namespace qv::handsetprovider::test
