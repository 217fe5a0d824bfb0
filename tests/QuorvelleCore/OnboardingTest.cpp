#include <gtest/gtest.h>

#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Modules/OnboardingPendingReason.h"
#include "QuorvelleCore/Modules/OnboardingState.h"
#include "QuorvelleCore/Modules/OnboardingStorage.h"
#include "QuorvelleCore/Modules/PermissionState.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"

using namespace qv;

namespace {

using Status = OnboardingItemStatus;

OnboardingItem item(const char* id, const char* module, OnboardingItemKind kind, bool required = false)
{
    return OnboardingItem(QString::fromUtf8(id), QString::fromUtf8(module), std::move(kind),
                          QString::fromUtf8(id) + QStringLiteral(".title"),
                          QString::fromUtf8(id) + QStringLiteral(".body"), required);
}

onboardingkind::Permission permission(PermissionKind k)
{
    return {k};
}

QStringList ids(const QList<OnboardingItem>& items)
{
    QStringList out;
    for (const auto& i : items)
        out.append(i.id);
    return out;
}

QList<std::pair<OnboardingPageKind, QStringList>> layout(const OnboardingState& state)
{
    QList<std::pair<OnboardingPageKind, QStringList>> out;
    for (const auto& page : state.pages())
        out.append({page.kind, ids(page.items)});
    return out;
}

class OnboardingStateTest : public ::testing::Test {
protected:
    // In item order: the snap module's items come before the agent's own.
    const QList<OnboardingItem> items{
        item("snap.notice", "snap", onboardingkind::Notice{}),
        item("snap.ax", "snap", permission(PermissionKind::accessibility), true),
        item("snap.tiling", "snap", onboardingkind::SystemSettingChange{SystemSetting::nativeTiling()}),
        item("rerur.login", "rerur", permission(PermissionKind::loginItem)),
        item("explorer.fda", "explorer", permission(PermissionKind::fullDiskAccess)),
        item("explorer.handler", "explorer", onboardingkind::DefaultHandler{{"inode/directory"}}),
        item("rerur.welcome", "rerur", onboardingkind::Notice{}),
    };
    OnboardingState state{items, {"rerur", "snap", "explorer"}, {}, OnboardingState::Mode::pending};
};

}  // namespace

TEST_F(OnboardingStateTest, PagesGroupByKindWithTheAgentFirst)
{
    using K = OnboardingPageKind;
    EXPECT_EQ(layout(state), (QList<std::pair<K, QStringList>>{
                                 {K::permissions, {"rerur.login", "snap.ax", "explorer.fda"}},
                                 {K::systemSettings, {"snap.tiling"}},
                                 {K::defaultHandlers, {"explorer.handler"}},
                                 {K::notices, {"rerur.welcome", "snap.notice"}},
                             }));

    // Only enabled modules take part; a kind with no items has no page.
    state.enabledModuleIDs = {"rerur"};
    EXPECT_EQ(layout(state),
              (QList<std::pair<K, QStringList>>{{K::permissions, {"rerur.login"}}, {K::notices, {"rerur.welcome"}}}));
    state.enabledModuleIDs = {};
    EXPECT_TRUE(state.pages().isEmpty());

    OnboardingState noticesOnly{{item("a", "m", onboardingkind::Notice{}), item("b", "m", onboardingkind::Notice{})},
                                {"m"},
                                {},
                                OnboardingState::Mode::pending};
    EXPECT_EQ(layout(noticesOnly), (QList<std::pair<K, QStringList>>{{K::notices, {"a", "b"}}}));
}

TEST_F(OnboardingStateTest, AnsweredItemsShowOnlyInReview)
{
    state.mark(QStringLiteral("snap.ax"), Status::declined);
    state.mark(QStringLiteral("rerur.login"), Status::granted);
    state.mark(QStringLiteral("explorer.fda"), Status::pending);
    EXPECT_EQ(state.pages().first().items, (QList<OnboardingItem>{items[4]}));

    state.mode = OnboardingState::Mode::review;
    EXPECT_EQ(ids(state.pages().first().items), (QStringList{"rerur.login", "snap.ax", "explorer.fda"}));
}

TEST_F(OnboardingStateTest, FinishNeedsEveryRequiredItemOfEnabledModulesGranted)
{
    EXPECT_FALSE(state.canFinish());
    state.mark(QStringLiteral("snap.ax"), Status::declined);
    EXPECT_FALSE(state.canFinish());
    state.mode = OnboardingState::Mode::review;
    EXPECT_FALSE(state.canFinish());
    state.mark(QStringLiteral("snap.ax"), Status::granted);
    EXPECT_TRUE(state.canFinish());
    state.mark(QStringLiteral("snap.ax"), Status::pending);
    EXPECT_EQ(state.statusOf(QStringLiteral("snap.ax")), Status::pending);
    EXPECT_FALSE(state.canFinish());

    // The only unanswered required item belongs to a module that is not enabled.
    state.enabledModuleIDs = {"rerur", "explorer"};
    EXPECT_TRUE(state.canFinish());
    state.enabledModuleIDs = {};
    EXPECT_TRUE(state.canFinish());
}

TEST_F(OnboardingStateTest, ItemsForANewlyEnabledModule)
{
    EXPECT_EQ(ids(state.itemsFor(QStringLiteral("snap"))), (QStringList{"snap.notice", "snap.ax", "snap.tiling"}));
    state.mark(QStringLiteral("snap.notice"), Status::granted);
    state.mark(QStringLiteral("snap.tiling"), Status::declined);
    state.mark(QStringLiteral("snap.ax"), Status::pending);
    EXPECT_EQ(ids(state.itemsFor(QStringLiteral("snap"))), (QStringList{"snap.ax"}));
    EXPECT_TRUE(state.itemsFor(QStringLiteral("clipboard")).isEmpty());
    // Enabled or not makes no difference here.
    state.enabledModuleIDs = {};
    EXPECT_EQ(ids(state.itemsFor(QStringLiteral("explorer"))), (QStringList{"explorer.fda", "explorer.handler"}));
}

TEST(PermissionStateTest, OfOnePermission)
{
    using namespace permissionstate;
    const auto ax = PermissionKind::accessibility;
    const QList<OnboardingItem> requiredAndOptional{item("a", "snap", permission(ax), true),
                                                    item("b", "dock", permission(ax))};
    const QList<OnboardingItem> optionalOnly{item("a", "snap", permission(ax)), item("b", "dock", permission(ax)),
                                             item("c", "snap", permission(ax)), item("d", "off", permission(ax)),
                                             item("e", "dock", permission(PermissionKind::screenRecording), true)};
    const QSet<QString> enabled{"snap", "dock"};
    struct Case {
        const char* name;
        bool granted;
        QList<OnboardingItem> items;
        QSet<QString> enabled;
        PermissionState expected;
    };
    const Case cases[] = {
        {"granted wins", true, requiredAndOptional, enabled, Granted{}},
        {"one required makes it missing", false, requiredAndOptional, enabled, Missing{}},
        {"optional askers, each once, in item order", false, optionalOnly, enabled, Partial{{"snap", "dock"}}},
        {"nobody asks", false, {}, enabled, Missing{}},
        {"no enabled module", false, optionalOnly, {}, Missing{}},
        {"required item of a disabled module", false, requiredAndOptional, {"dock"}, Partial{{"dock"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(permissionState(ax, c.granted, c.items, c.enabled), c.expected);
    }
}

TEST(OnboardingStorageTest, StatusesAndPendingReasons)
{
    EXPECT_EQ(OnboardingStorage::statusKey, QStringLiteral("onboarding.status"));
    EXPECT_EQ(
        json::encodeBytes(OnboardingStatuses{{"a", Status::granted}, {"b", Status::declined}, {"c", Status::pending}}),
        QByteArray(R"({"a":"granted","b":"declined","c":"pending"})"));
    EXPECT_FALSE(json::decodeBytes<OnboardingStatuses>(R"({"a":"granted","b":"maybe"})"));
    EXPECT_FALSE(json::decodeBytes<OnboardingStatuses>(R"("granted")"));

    struct Fda {
        Status stored;
        std::optional<bool> probe;
        Status expected;
    };
    const Fda fda[] = {
        {Status::granted, std::nullopt, Status::granted}, {Status::pending, std::nullopt, Status::pending},
        {Status::declined, true, Status::granted},        {Status::pending, true, Status::granted},
        {Status::declined, false, Status::declined},      {Status::granted, false, Status::pending},
        {Status::pending, false, Status::pending},
    };
    for (const auto& c : fda) {
        SCOPED_TRACE(rawString(c.stored).toStdString() + " " + (c.probe ? (*c.probe ? "yes" : "no") : "none"));
        EXPECT_EQ(fullDiskAccessStatus(c.stored, c.probe), c.expected);
    }

    const auto fdaItem = item("explorer.fda", "explorer", permission(PermissionKind::fullDiskAccess));
    const auto axItem = item("snap.ax", "snap", permission(PermissionKind::accessibility));
    EXPECT_EQ(pendingReason(fdaItem, Status::pending, false), OnboardingPendingReason::explorerClosed);
    EXPECT_EQ(pendingReason(fdaItem, Status::pending, true), std::nullopt);
    EXPECT_EQ(pendingReason(fdaItem, Status::declined, false), std::nullopt);
    EXPECT_EQ(pendingReason(axItem, Status::pending, false), std::nullopt);
    EXPECT_EQ(messageKey(OnboardingPendingReason::explorerClosed),
              QStringLiteral("onboarding.explorerFullDiskAccess.explorerClosed"));
}

TEST(OnboardingStorageTest, MergeKeepsStoredAnswersOverPendingOnes)
{
    const OnboardingStatuses stored{{"a", Status::granted}, {"b", Status::declined}, {"c", Status::granted}};
    const OnboardingStatuses answers{
        {"a", Status::pending}, {"b", Status::granted}, {"d", Status::declined}, {"e", Status::pending}};
    EXPECT_EQ(OnboardingStorage::merging(stored, answers),
              (OnboardingStatuses{
                  {"a", Status::granted}, {"b", Status::granted}, {"c", Status::granted}, {"d", Status::declined}}));
}

TEST(OnboardingStorageTest, ReconcilingFullDiskAccess)
{
    const OnboardingStatuses stored{{"fda.granted", Status::granted},
                                    {"fda.declined", Status::declined},
                                    {"fda.pending", Status::pending},
                                    {"other", Status::pending}};
    const QStringList fda{"fda.granted", "fda.declined", "fda.pending", "fda.absent"};
    struct Case {
        const char* name;
        std::optional<bool> probe;
        OnboardingStatuses expected;
    };
    const Case cases[] = {
        {"positive probe grants them all",
         true,
         {{"fda.granted", Status::granted},
          {"fda.declined", Status::granted},
          {"fda.pending", Status::granted},
          {"fda.absent", Status::granted},
          {"other", Status::pending}}},
        {"negative probe keeps refusals only", false, {{"fda.declined", Status::declined}, {"other", Status::pending}}},
        {"no probe forgets pending answers",
         std::nullopt,
         {{"fda.granted", Status::granted}, {"fda.declined", Status::declined}, {"other", Status::pending}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OnboardingStorage::reconcilingFullDiskAccess(stored, fda, c.probe), c.expected);
    }
}

TEST(OnboardingStorageTest, StoredAnswers)
{
    auto store = std::make_shared<InMemoryStore>();
    SettingsStore settings(store, PreferencesChanged::notificationName,
                           SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>()));
    EXPECT_TRUE(OnboardingStorage::load(settings).isEmpty());

    const OnboardingStatuses answers{{"snap.ax", Status::granted}, {"explorer.fda", Status::declined}};
    ASSERT_TRUE(OnboardingStorage::save(answers, settings));
    EXPECT_EQ(store->data(QStringLiteral("onboarding.status")),
              QByteArray(R"({"explorer.fda":"declined","snap.ax":"granted"})"));
    EXPECT_EQ(OnboardingStorage::load(settings), answers);

    // One unknown status is enough to start from an empty table.
    ASSERT_TRUE(store->set(QByteArray(R"({"snap.ax":"granted","x":"maybe"})"), QStringLiteral("onboarding.status")));
    EXPECT_TRUE(OnboardingStorage::load(settings).isEmpty());
    ASSERT_TRUE(store->set(QByteArray("not json"), QStringLiteral("onboarding.status")));
    EXPECT_TRUE(OnboardingStorage::load(settings).isEmpty());
}
