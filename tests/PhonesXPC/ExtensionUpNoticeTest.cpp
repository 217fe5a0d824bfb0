#include <gtest/gtest.h>

#include <QCoreApplication>

#include "Common/WaitUntil.h"
#include "PhonesXPC/ExtensionUpNotice.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"

namespace {

// The extension's notice is a bare name with an empty body, heard by whoever observes it.
TEST(ExtensionUpNoticeTest, isABareNameWithAnEmptyBody)
{
    qv::LocalNotificationCenter center;
    int heard = 0;
    auto observation = qv::phonesxpc::ExtensionUpNotice::observe(center, qApp, [&] { ++heard; });
    EXPECT_TRUE(qv::phonesxpc::ExtensionUpNotice::post(center));
    ASSERT_TRUE(qv::test::waitUntil([&] { return heard == 1; }));
    ASSERT_EQ(center.posted().size(), 1);
    EXPECT_EQ(center.posted().first(),
              std::make_pair(QStringLiteral("R8NV2K4QXW.app.quorvelle.phones.extension-up"), QString()));
}

}  // namespace
