#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Bus/SignedChannel.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "QuorvelleCore/System/DirectSystemSettingController.h"
#include "QuorvelleCore/System/FakeDomainDefaults.h"
#include "QuorvelleCore/System/FakeSystemSettingController.h"
#include "SettingsTestSupport.h"

using namespace qv;

namespace {

PropertyListValue v(bool b)
{
    return PropertyListValue{b};
}
PropertyListValue v(qint64 n)
{
    return PropertyListValue{n};
}
PropertyListValue v(double d)
{
    return PropertyListValue{d};
}
const PropertyListValue absent{};

/// Refuses to keep the records of replaced values, as a full disk would.
class RefusingStore final : public KeyValueStore {
public:
    std::optional<QByteArray> data(const QString& key) const override { return m_inner.data(key); }
    bool set(const std::optional<QByteArray>& bytes, const QString& key) override
    {
        if (key.startsWith(DirectSystemSettingController::originalKeyPrefix))
            return false;
        return m_inner.set(bytes, key);
    }
    bool isPersistent() const override { return true; }

private:
    InMemoryStore m_inner;
};

class DirectSystemSettingControllerTest : public ::testing::Test {
protected:
    const QString domain = QStringLiteral("org.example.wm");
    const SystemSetting tiling{QStringLiteral("tiling"),
                               domain,
                               {{QStringLiteral("edge"), v(false)},
                                {QStringLiteral("margin"), v(qint64(0))},
                                {QStringLiteral("speed"), v(0.5)}},
                               QStringLiteral("setting.tiling"),
                               QStringLiteral("wm")};

    DirectSystemSettingController controller(KeyValueStore* store = nullptr)
    {
        m_settings = std::make_unique<SettingsStore>(
            store ? std::shared_ptr<KeyValueStore>(store, [](KeyValueStore*) {}) : m_store,
            PreferencesChanged::notificationName,
            SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>()));
        return DirectSystemSettingController(m_defaults, *m_settings, {tiling},
                                             [this](const QString& p) { m_restarts.append(p); });
    }

    std::shared_ptr<FakeDomainDefaults> m_defaults = std::make_shared<FakeDomainDefaults>();
    /// Kept as a settings file would keep it.
    std::shared_ptr<test::RefusableStore> m_store =
        std::make_shared<test::RefusableStore>(test::RefusableStore::Traits{.shared = false, .persistent = true});
    std::unique_ptr<SettingsStore> m_settings;
    QStringList m_restarts;
};

}  // namespace

TEST_F(DirectSystemSettingControllerTest, AppliesAndRestoresTheCapturedValues)
{
    m_defaults->seed({{QStringLiteral("edge"), v(true)}, {QStringLiteral("speed"), v(qint64(2))}}, domain);
    auto c = controller();
    ASSERT_TRUE(c.apply(tiling));
    EXPECT_EQ(m_defaults->values(domain), (FakeDomainDefaults::Domain{{QStringLiteral("edge"), v(false)},
                                                                      {QStringLiteral("margin"), v(qint64(0))},
                                                                      {QStringLiteral("speed"), v(0.5)}}));
    EXPECT_TRUE(c.isApplied(tiling));
    EXPECT_EQ(c.applied(), QList<SystemSetting>{tiling});
    EXPECT_EQ(m_restarts, QStringList{QStringLiteral("wm")});

    // A second apply keeps the first capture and the list, writes and restarts again.
    m_defaults->seed({}, domain);
    ASSERT_TRUE(c.apply(tiling));
    EXPECT_EQ(m_store->data(DirectSystemSettingController::appliedKey), QByteArray(R"(["tiling"])"));
    EXPECT_EQ(m_restarts.size(), 2);

    // A fresh controller over the same records restores the values of before the first apply: the
    // integer stays an integer, the missing key is removed again.
    auto later = controller();
    ASSERT_TRUE(later.restoreAll());
    EXPECT_EQ(m_defaults->values(domain),
              (FakeDomainDefaults::Domain{{QStringLiteral("edge"), v(true)}, {QStringLiteral("speed"), v(qint64(2))}}));
    EXPECT_FALSE(later.isApplied(tiling));
    EXPECT_TRUE(later.applied().isEmpty());
    EXPECT_TRUE(m_store->data(DirectSystemSettingController::originalKeyPrefix + tiling.id));  // left, ignored
    EXPECT_EQ(m_restarts.size(), 3);
}

TEST_F(DirectSystemSettingControllerTest, RestoringWhatIsNotAppliedDoesNothing)
{
    auto c = controller();
    ASSERT_TRUE(c.restore(tiling));
    ASSERT_TRUE(c.restoreAll());
    EXPECT_EQ(m_defaults->writeCount(), 0);
    EXPECT_FALSE(m_store->data(DirectSystemSettingController::appliedKey));
    EXPECT_TRUE(m_restarts.isEmpty());
    EXPECT_FALSE(SystemSetting::nativeTiling().restartProcess);
}

TEST_F(DirectSystemSettingControllerTest, RefusesWhatCannotChangeHere)
{
    auto c = controller();
    const SystemSetting unknown{
        QStringLiteral("other"), domain, {{QStringLiteral("edge"), v(false)}}, {}, std::nullopt};
    EXPECT_EQ(c.apply(unknown).error(), SystemSettingError::notPermitted);
    EXPECT_FALSE(c.canApply(unknown));
    EXPECT_TRUE(c.canApply(tiling));
    m_defaults->setUnavailable(domain);
    // Asked beforehand, the answer agrees with what apply then does; canChange alone cannot tell.
    EXPECT_TRUE(c.canChange());
    EXPECT_FALSE(c.canApply(tiling));
    EXPECT_EQ(c.apply(tiling).error(), SystemSettingError::notPermitted);
    EXPECT_EQ(m_defaults->writeCount(), 0);
    EXPECT_FALSE(m_store->data(DirectSystemSettingController::appliedKey));
}

// The replaced values must be safe before anything foreign is written, and a lost record is never
// replaced by a capture of what may already be the suite's own values.
TEST_F(DirectSystemSettingControllerTest, NeverWritesWithoutAKeptOriginal)
{
    {
        RefusingStore refusing;
        auto c = controller(&refusing);
        test::LogCapture capture;
        EXPECT_EQ(c.apply(tiling).error(), SystemSettingError::originalUnavailable);
        EXPECT_EQ(
            capture.messages(QStringLiteral("app.quorvelle.settings")),
            QStringList{QStringLiteral("valores originais de tiling não foram gravados; o ajuste não é aplicado")});
        EXPECT_EQ(m_defaults->writeCount(), 0);
        EXPECT_FALSE(refusing.data(DirectSystemSettingController::appliedKey));
    }

    m_defaults->seed({{QStringLiteral("edge"), v(true)}}, domain);
    auto c = controller();
    ASSERT_TRUE(c.apply(tiling));
    const int writes = m_defaults->writeCount();
    ASSERT_TRUE(m_store->set(QByteArray("{broken"), DirectSystemSettingController::originalKeyPrefix + tiling.id));
    EXPECT_FALSE(c.isApplied(tiling));
    EXPECT_TRUE(c.applied().isEmpty());
    test::LogCapture capture;
    EXPECT_EQ(c.apply(tiling).error(), SystemSettingError::originalUnavailable);
    ASSERT_TRUE(c.restoreAll());
    EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.settings")),
              (QStringList{QStringLiteral("valores originais de tiling ilegíveis; o ajuste não é aplicado de novo"),
                           QStringLiteral("valores originais de tiling ilegíveis; o ajuste não pode ser restaurado")}));
    EXPECT_EQ(m_defaults->writeCount(), writes);
    EXPECT_EQ(m_store->data(DirectSystemSettingController::appliedKey), QByteArray(R"(["tiling"])"));
}

// A stored record names a domain, keys and a process; restoring must not follow them.
// Values that live in memory only would be gone after a crash, with the foreign setting still changed.
TEST_F(DirectSystemSettingControllerTest, NeverWritesWhileTheSettingsDomainIsInMemoryOnly)
{
    QTemporaryDir place;
    ASSERT_TRUE(place.isValid());
    const QString notAFolder = place.filePath(QStringLiteral("file"));
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    std::shared_ptr<UserDefaults> unopened;
    {
        test::LogCapture opening;
        unopened = UserDefaults::open(UserDefaults::rerurDomain, notAFolder + QStringLiteral("/quorvelle"));
    }
    ASSERT_FALSE(unopened->isPersistent());
    InMemoryStore memory;

    const struct {
        const char* name;
        KeyValueStore* store;
    } cases[] = {{"a domain whose file could not be opened", unopened.get()}, {"a store in memory", &memory}};
    m_defaults->seed({{QStringLiteral("edge"), v(true)}}, domain);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto controllerOver = controller(c.store);
        test::LogCapture capture;
        EXPECT_EQ(controllerOver.apply(tiling).error(), SystemSettingError::originalUnavailable);
        EXPECT_EQ(
            capture.messages(QStringLiteral("app.quorvelle.settings")),
            QStringList{QStringLiteral("valores originais de tiling ficariam só na memória; o ajuste não é aplicado")});
        EXPECT_EQ(m_defaults->writeCount(), 0);
        EXPECT_FALSE(c.store->data(DirectSystemSettingController::originalKeyPrefix + tiling.id));
        EXPECT_FALSE(c.store->data(DirectSystemSettingController::appliedKey));
        EXPECT_TRUE(m_restarts.isEmpty());
    }
}

TEST_F(DirectSystemSettingControllerTest, RestoreFollowsTheCompiledDefinitionOnly)
{
    m_defaults->seed({{QStringLiteral("edge"), v(true)}}, domain);
    auto c = controller();
    ASSERT_TRUE(c.apply(tiling));
    const QByteArray tampered =
        QByteArray(R"({"setting":{"id":"tiling","domain":"org.victim","keys":{"x":{"bool":{"_0":true}}},)")
        + R"("titleKey":"","restartProcess":"important"},"originals":{"edge":{"bool":{"_0":true}},"x":{"string":{"_0":"evil"}}}})";
    ASSERT_TRUE(m_store->set(tampered, DirectSystemSettingController::originalKeyPrefix + tiling.id));
    m_restarts.clear();
    ASSERT_TRUE(c.restoreAll());
    EXPECT_TRUE(m_defaults->values(QStringLiteral("org.victim")).empty());
    EXPECT_EQ(m_defaults->values(domain).at(QStringLiteral("edge")), v(true));
    EXPECT_FALSE(m_defaults->values(domain).contains(QStringLiteral("x")));
    EXPECT_EQ(m_restarts, QStringList{QStringLiteral("wm")});
}

TEST(FakeSystemSettingControllerTest, RecordsAndFails)
{
    FakeSystemSettingController fake;
    const auto& s = SystemSetting::nativeTiling();
    ASSERT_TRUE(fake.apply(s));
    ASSERT_TRUE(fake.apply(s));
    EXPECT_EQ(fake.appliedIDs.size(), 2);
    EXPECT_EQ(fake.applied().size(), 1);
    fake.restoreError = SystemSettingError::notPermitted;
    EXPECT_FALSE(fake.restoreAll());
    fake.restoreError.reset();
    ASSERT_TRUE(fake.restoreAll());
    EXPECT_EQ(fake.restoredIDs, QStringList{s.id});
    EXPECT_FALSE(fake.isApplied(s));
}
