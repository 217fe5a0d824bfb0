#include <gtest/gtest.h>

#include "Phones/FakeDomainRegistrar.h"

namespace qv::phones {
namespace {

using RegistrarCall = FakeDomainRegistrar::Call;
using phonescore::DeviceIdentity;
using phonescore::PhoneKind;

TEST(FakeDomainRegistrarTest, DomainsKnownAtConstructionAreListedSortedAndEnabled)
{
    FakeDomainRegistrar registrar({QStringLiteral("ZZ9"), QStringLiteral("ação-1"), QStringLiteral("ZZ9")});
    EXPECT_EQ(registrar.existingDomainIDs(), (QStringList{QStringLiteral("ZZ9"), QStringLiteral("ação-1")}));
    EXPECT_EQ(registrar.registeredSerials(), registrar.existingDomainIDs());
    EXPECT_EQ(registrar.isUserEnabled(QStringLiteral("ZZ9")), true);
    EXPECT_EQ(registrar.isUserEnabled(QStringLiteral("ação-1")), true);
    EXPECT_EQ(registrar.isUserEnabled(QStringLiteral("outro")), std::nullopt);
    EXPECT_TRUE(registrar.calls().empty());
}

TEST(FakeDomainRegistrarTest, AScriptedFailureIsRecordedAndUsedOnce)
{
    FakeDomainRegistrar registrar;
    registrar.failNextRegister();
    const DeviceIdentity phone{QStringLiteral("S1"), QStringLiteral("Telefone da Ana"), PhoneKind::iPhone};
    const auto failed = registrar.registerDomain(phone);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().domain, QStringLiteral("FakeDomainRegistrar"));
    EXPECT_EQ(failed.error().code, 1);
    EXPECT_TRUE(registrar.existingDomainIDs().isEmpty());
    const auto registered = registrar.registerDomain(phone);
    ASSERT_TRUE(registered.has_value());
    EXPECT_EQ(*registered, FakeDomainRegistrar::url(QStringLiteral("S1")));
    EXPECT_EQ(*registered, QStringLiteral("/tmp/CloudStorage/Quorvelle-S1/"));
    EXPECT_EQ(registrar.calls(),
              (std::vector<RegistrarCall>{{RegistrarCall::Kind::registerDomain, QStringLiteral("S1")},
                                          {RegistrarCall::Kind::registerDomain, QStringLiteral("S1")}}));
}

TEST(FakeDomainRegistrarTest, RemovalsReportTheScriptedLocationOnceWithTheRightName)
{
    struct Case {
        const char* what;
        bool registered;
        bool known;
        QString expectedName;
    };
    const Case cases[] = {
        {"registered with a name", true, true, QStringLiteral("Telefone ç")},
        {"known from construction", false, true, QStringLiteral("S1")},
        {"never known", false, false, QStringLiteral("S1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDomainRegistrar registrar(c.known && !c.registered ? QStringList{QStringLiteral("S1")} : QStringList{});
        if (c.registered)
            ASSERT_TRUE(
                registrar.registerDomain({QStringLiteral("S1"), QStringLiteral("Telefone ç"), PhoneKind::android}));
        registrar.preserveOnRemove(QStringLiteral("S1"), QStringLiteral("/x/preservado"));
        const auto preserved = registrar.remove(QStringLiteral("S1"));
        ASSERT_TRUE(preserved.has_value());
        EXPECT_EQ(preserved->location, QStringLiteral("/x/preservado"));
        EXPECT_EQ(preserved->deviceName, c.expectedName);
        EXPECT_TRUE(preserved->onDevice.isEmpty());
        EXPECT_EQ(registrar.remove(QStringLiteral("S1")), std::nullopt);
        EXPECT_TRUE(registrar.existingDomainIDs().isEmpty());
    }
}

TEST(FakeDomainRegistrarTest, ARemovalWithoutAScriptAnswersNothingAndIsRecorded)
{
    FakeDomainRegistrar registrar({QStringLiteral("S1")});
    EXPECT_EQ(registrar.remove(QStringLiteral("S1")), std::nullopt);
    EXPECT_EQ(registrar.remove(QStringLiteral("S2")), std::nullopt);
    EXPECT_EQ(registrar.calls(), (std::vector<RegistrarCall>{{RegistrarCall::Kind::remove, QStringLiteral("S1")},
                                                             {RegistrarCall::Kind::remove, QStringLiteral("S2")}}));
    EXPECT_TRUE(registrar.existingDomainIDs().isEmpty());
}

TEST(FakeDomainRegistrarTest, SwitchedOffAnswersFalseForKnownAndNothingForOthers)
{
    FakeDomainRegistrar registrar({QStringLiteral("A")});
    ASSERT_TRUE(registrar.registerDomain({QStringLiteral("B"), QStringLiteral("b"), PhoneKind::android}));
    registrar.setUserEnabled(false);
    EXPECT_FALSE(registrar.userEnabled());
    EXPECT_EQ(registrar.isUserEnabled(QStringLiteral("A")), false);
    EXPECT_EQ(registrar.isUserEnabled(QStringLiteral("B")), false);
    EXPECT_EQ(registrar.isUserEnabled(QStringLiteral("C")), std::nullopt);
}

}  // namespace
}  // namespace qv::phones
