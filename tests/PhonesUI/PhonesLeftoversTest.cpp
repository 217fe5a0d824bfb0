// What the phones feature leaves behind, cleared where the module is not offered: over the in-memory registrar.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Common/LogCapture.h"
#include "Phones/FakeDomainRegistrar.h"
#include "PhonesUI/PhonesModule.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/System/ConnectedPhones.h"

namespace qv::phones::leftoverstest {

using Call = FakeDomainRegistrar::Call;
const QString kDone = QStringLiteral("domínios dos celulares removidos (módulo fora do build)");

class PhonesLeftoversTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(destination.isValid() && preserved.isValid()); }

    /// Runs the clean-up to its end and gives the phones lines it logged.
    QStringList clear(const std::shared_ptr<FakeDomainRegistrar>& registrar)
    {
        qv::test::LogCapture capture;
        QFuture<void> done =
            PhonesModule::clearLeftovers(settings, registrar, PreservedUploadsRescuer(destination.path()));
        done.waitForFinished();
        return capture.messages(QStringLiteral("app.quorvelle.phones"));
    }

    std::shared_ptr<InMemoryStore> memory = std::make_shared<InMemoryStore>();
    SettingsStore settings{memory, PreferencesChanged::notificationName,
                           SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>())};
    QTemporaryDir destination;
    QTemporaryDir preserved;
};

// An empty list is not saved again, and without domains nothing is removed or logged.
TEST_F(PhonesLeftoversTest, NothingLeft)
{
    auto registrar = std::make_shared<FakeDomainRegistrar>();
    EXPECT_TRUE(clear(registrar).isEmpty());
    EXPECT_EQ(memory->data(ConnectedPhones::key), std::nullopt) << "an absent list stays absent";
    EXPECT_TRUE(registrar->calls().empty());

    ASSERT_TRUE(settings.save(ConnectedPhones{}, ConnectedPhones::key));
    const auto stored = memory->data(ConnectedPhones::key);
    int saves = 0;
    const Subscription watching = settings.observe(ConnectedPhones::key, [&] { ++saves; });
    EXPECT_TRUE(clear(registrar).isEmpty());
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(memory->data(ConnectedPhones::key), stored);
    EXPECT_TRUE(QDir(destination.path()).isEmpty());
}

// The list is emptied; every domain goes, each in the registrar's order, and what one preserved is rescued into the
// destination without any notice; one line tells it is over.
TEST_F(PhonesLeftoversTest, DomainsRemovedAndUploadsRescued)
{
    ConnectedPhones phones;
    phones.phones.append(
        ConnectedPhone{QStringLiteral("A1"),
                       QStringLiteral("Pixel"),
                       QUrl::fromLocalFile(QStringLiteral("/run/user/0/quorvelle/phones/Quorvelle-A1")),
                       false,
                       {}});
    ASSERT_TRUE(settings.save(phones, ConnectedPhones::key));
    QFile file(preserved.filePath(QStringLiteral("fotó\n1.jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("jpeg") == 4);
    file.close();
    auto registrar = std::make_shared<FakeDomainRegistrar>(QStringList{QStringLiteral("B2"), QStringLiteral("A1")});
    registrar->preserveOnRemove(QStringLiteral("A1"), preserved.path());

    EXPECT_EQ(clear(registrar), QStringList{kDone});
    EXPECT_EQ(settings.load(ConnectedPhones::key, phones), ConnectedPhones{});
    EXPECT_EQ(registrar->calls(), (std::vector<Call>{{Call::Kind::remove, QStringLiteral("A1")},
                                                     {Call::Kind::remove, QStringLiteral("B2")}}));
    EXPECT_TRUE(registrar->registeredSerials().isEmpty());
    const QStringList rescued = QDir(destination.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(rescued.size(), 1);
    QFile moved(destination.filePath(rescued.at(0) + QStringLiteral("/fotó\n1.jpg")));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), QByteArray("jpeg"));
}

}  // namespace qv::phones::leftoverstest
