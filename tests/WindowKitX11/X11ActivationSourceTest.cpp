#include <gtest/gtest.h>

#include "WindowKitX11/X11ActivationSource.h"
#include "WindowKitX11/X11WindowService.h"
#include "X11TestSupport.h"

namespace qv::windowkit::test {

class X11ActivationSourceTest : public X11Test {};

TEST_F(X11ActivationSourceTest, ReportsEachChangeOfTheActiveApplication)
{
    TestClient first({"--title", "A", "--gtk-app-id", "org.quorvelle.First", "--count", "2"});
    TestClient second({"--title", "B", "--class", "bee,Bee", "--geometry", "200x150+700+300"});
    ASSERT_TRUE(first.waitUntilManaged(2));
    ASSERT_TRUE(second.waitUntilManaged());
    wmctrlActivate(second.window());
    ASSERT_TRUE(waitUntil([&] { return xdotoolActiveWindow() == second.window(); }));

    X11ActivationSource source(service());
    QList<std::optional<QString>> seen;
    qv::Subscription subscription = source.source()([&seen](const std::optional<QString>& id) { seen.append(id); });

    wmctrlActivate(first.windows()[0]);
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen.last(), "org.quorvelle.First");

    // Another window of the same application is no activation.
    wmctrlActivate(first.windows()[1]);
    ASSERT_TRUE(waitUntil([&] { return xdotoolActiveWindow() == first.windows()[1]; }));
    wmctrlActivate(second.window());
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (QList<std::optional<QString>>{QStringLiteral("org.quorvelle.First"), QStringLiteral("Bee")}));

    // After the subscription ends nothing more arrives; a second subscription shows that the change happened.
    subscription.cancel();
    QList<std::optional<QString>> later;
    qv::Subscription witness = source.subscribe([&later](const std::optional<QString>& id) { later.append(id); });
    wmctrlActivate(first.windows()[0]);
    ASSERT_TRUE(waitUntil([&] { return later.size() == 1; }));
    EXPECT_EQ(seen.size(), 2);
}

}  // namespace qv::windowkit::test
