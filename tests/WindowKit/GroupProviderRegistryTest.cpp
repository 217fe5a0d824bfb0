#include <memory>

#include <gtest/gtest.h>

#include "RecordingDoubles.h"
#include "WindowKit/GroupProviderRegistry.h"

namespace qv::windowkit {
namespace {

WindowGroupSnapshot snapshot(int id, QList<quint32> windows = {1, 2})
{
    return {.id = id, .layoutID = QStringLiteral("halves"), .windowIDs = windows, .screen = QRectF(0, 25, 1000, 775)};
}

TEST(GroupProviderRegistryTest, KeepsOneEntryPerProviderInRegistrationOrder)
{
    GroupProviderRegistry registry;
    EXPECT_EQ(registry.providerCount(), 0);
    EXPECT_TRUE(registry.groupSnapshots().isEmpty());

    const auto a = std::make_shared<test::RecordingGroupProvider>(QList{snapshot(1), snapshot(3)});
    const auto b = std::make_shared<test::RecordingGroupProvider>(QList{snapshot(2)});
    registry.registerProvider(a);
    registry.registerProvider(b);
    registry.registerProvider(a);
    EXPECT_EQ(registry.providerCount(), 2);
    EXPECT_EQ(registry.groupSnapshots(), (QList{snapshot(1), snapshot(3), snapshot(2)}));

    registry.unregisterProvider(a);
    registry.registerProvider(a);  // to the end now
    EXPECT_EQ(registry.groupSnapshots(), (QList{snapshot(2), snapshot(1), snapshot(3)}));

    b->snapshots.clear();  // read afresh every time
    EXPECT_EQ(registry.groupSnapshots(), (QList{snapshot(1), snapshot(3)}));
}

TEST(GroupProviderRegistryTest, RestoresThroughTheFirstProviderReportingTheGroup)
{
    GroupProviderRegistry registry;
    const auto a = std::make_shared<test::RecordingGroupProvider>(QList{snapshot(3)});
    const auto b = std::make_shared<test::RecordingGroupProvider>(QList{snapshot(3), snapshot(4)});
    registry.registerProvider(a);
    registry.registerProvider(b);

    registry.restoreGroup(3);
    registry.restoreGroup(4);
    registry.restoreGroup(5);
    EXPECT_EQ(a->restored, QList<int>{3});
    EXPECT_EQ(b->restored, QList<int>{4});
}

TEST(GroupProviderRegistryTest, UnregisteringAStrangerChangesNothing)
{
    GroupProviderRegistry registry;
    const auto a = std::make_shared<test::RecordingGroupProvider>();
    registry.registerProvider(a);
    registry.unregisterProvider(std::make_shared<test::RecordingGroupProvider>());
    EXPECT_EQ(registry.providerCount(), 1);
}

TEST(WindowGroupSnapshotTest, MemberOrderMatters)
{
    EXPECT_EQ(snapshot(1, {1, 2}), snapshot(1, {1, 2}));
    EXPECT_NE(snapshot(1, {1, 2}), snapshot(1, {2, 1}));
}

}  // namespace
}  // namespace qv::windowkit
