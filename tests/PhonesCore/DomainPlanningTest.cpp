#include <functional>

#include <gtest/gtest.h>

#include "PhonesCore/ConnectionNotices.h"
#include "PhonesCore/DomainLifecycle.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::phonescore {
namespace {

DeviceIdentity planPhone(const char16_t* serial, const char16_t* name, PhoneKind kind = PhoneKind::android)
{
    return DeviceIdentity{QString::fromUtf16(serial), QString::fromUtf16(name), kind};
}

QStringList planSerials(const QList<DeviceIdentity>& phones)
{
    QStringList serials;
    for (const DeviceIdentity& phone : phones)
        serials.append(phone.serial);
    return serials;
}

// The decision table, step by step over one planner.
TEST(DomainLifecycleTest, TheDecisionTable)
{
    const DeviceIdentity c = planPhone(u"C", u"Phone 10", PhoneKind::iPhone);
    const DeviceIdentity d = planPhone(u"D", u"Phone 9");
    const DeviceIdentity x = planPhone(u"X", u"alpha");
    struct Step {
        const char* name;
        std::function<QList<DomainAction>(DomainLifecycle&)> act;
        QList<DomainAction> actions;
        bool enabled;
        QStringList registered;
    };
    const Step steps[] = {
        {"appeared while disabled", [&](DomainLifecycle& p) { return p.deviceAppeared(x); }, {}, false, {}},
        {"enable: stale in code-point order, then registers in the given order",
         [&](DomainLifecycle& p) { return p.enable({u"a9"_qs, u"C"_qs, u"B"_qs, u"a10"_qs}, {c, d}); },
         {RemoveDomain{u"B"_qs}, RemoveDomain{u"a10"_qs}, RemoveDomain{u"a9"_qs}, RegisterDomain{d}},
         true,
         {u"D"_qs, u"C"_qs}},
        {"appeared", [&](DomainLifecycle& p) { return p.deviceAppeared(x); }, {RegisterDomain{x}}, true,
         {u"X"_qs, u"D"_qs, u"C"_qs}},
        {"appeared again under another name",
         [&](DomainLifecycle& p) { return p.deviceAppeared(planPhone(u"X", u"zeta")); }, {}, true,
         {u"X"_qs, u"D"_qs, u"C"_qs}},
        {"enable again: X only among the existing stays recorded",
         [&](DomainLifecycle& p) { return p.enable({u"X"_qs, u"C"_qs, u"D"_qs}, {c, d}); }, {RemoveDomain{u"X"_qs}},
         true, {u"X"_qs, u"D"_qs, u"C"_qs}},
        {"disappeared, unknown", [&](DomainLifecycle& p) { return p.deviceDisappeared(u"nenhum"_qs); }, {}, true,
         {u"X"_qs, u"D"_qs, u"C"_qs}},
        {"disappeared", [&](DomainLifecycle& p) { return p.deviceDisappeared(u"C"_qs); }, {RemoveDomain{u"C"_qs}},
         true, {u"X"_qs, u"D"_qs}},
        {"disable", [&](DomainLifecycle& p) { return p.disable(); }, {RemoveDomain{u"D"_qs}, RemoveDomain{u"X"_qs}},
         false, {}},
        {"disable again", [&](DomainLifecycle& p) { return p.disable(); }, {}, false, {}},
        {"disappeared while disabled", [&](DomainLifecycle& p) { return p.deviceDisappeared(u"D"_qs); }, {}, false,
         {}},
    };
    DomainLifecycle planner;
    EXPECT_FALSE(planner.isEnabled());
    EXPECT_TRUE(planner.registered().isEmpty());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(step.act(planner), step.actions);
        EXPECT_EQ(planner.isEnabled(), step.enabled);
        EXPECT_EQ(planSerials(planner.registered()), step.registered);
    }
}

// A recorded phone leaves while disabled? A remove all the same; and registered names sort as a file browser does.
TEST(DomainLifecycleTest, RegisteredSortsNamesAsTheFileBrowser)
{
    DomainLifecycle planner;
    (void)planner.enable({}, {planPhone(u"1", u"Phone 10"), planPhone(u"2", u"Beta"), planPhone(u"3", u"Phone 9"),
                              planPhone(u"4", u"alpha"), planPhone(u"5", u"\u00c1gua")});
    QStringList names;
    for (const DeviceIdentity& phone : planner.registered())
        names.append(phone.name);
    EXPECT_EQ(names, (QStringList{u"\u00c1gua"_qs, u"alpha"_qs, u"Beta"_qs, u"Phone 9"_qs, u"Phone 10"_qs}));
    EXPECT_EQ(planner.deviceDisappeared(u"1"_qs), QList<DomainAction>{RemoveDomain{u"1"_qs}});
    // Register and remove never compare equal; registers compare by every field.
    EXPECT_NE(DomainAction(RegisterDomain{planPhone(u"1", u"a")}), DomainAction(RemoveDomain{u"1"_qs}));
    EXPECT_NE(DomainAction(RegisterDomain{planPhone(u"1", u"a")}),
              DomainAction(RegisterDomain{planPhone(u"1", u"a", PhoneKind::iPhone)}));
}

TEST(ConnectionNoticesTest, OncePerConnectionAndKind)
{
    ConnectionNotices notices;
    struct Step {
        PhoneNotice notice;
        const char16_t* serial;
        bool shows;
    };
    const Step first[] = {
        {PhoneNotice::chooseFileTransfer, u"S1", true},  {PhoneNotice::chooseFileTransfer, u"S1", false},
        {PhoneNotice::chooseFileTransfer, u"S2", true},  {PhoneNotice::trustIPhone, u"S1", true},
        {PhoneNotice::trustIPhone, u"S1", false},        {PhoneNotice::chooseFileTransfer, u"s1", true},
    };
    for (const Step& step : first)
        EXPECT_EQ(notices.shouldShow(step.notice, QString::fromUtf16(step.serial)), step.shows);
    notices.connectionEnded(u"nunca visto"_qs);
    EXPECT_FALSE(notices.shouldShow(PhoneNotice::trustIPhone, u"S1"_qs));
    notices.connectionEnded(u"S1"_qs);
    EXPECT_TRUE(notices.shouldShow(PhoneNotice::trustIPhone, u"S1"_qs));
    EXPECT_TRUE(notices.shouldShow(PhoneNotice::chooseFileTransfer, u"S1"_qs));
    EXPECT_FALSE(notices.shouldShow(PhoneNotice::chooseFileTransfer, u"S2"_qs));
}

TEST(ConnectionNoticesTest, RawValuesAndKeys)
{
    EXPECT_EQ(enumFromString<PhoneNotice>(u"trustIPhone"), PhoneNotice::trustIPhone);
    EXPECT_EQ(enumFromString<PhoneNotice>(u"chooseFileTransfer"), PhoneNotice::chooseFileTransfer);
    EXPECT_EQ(enumFromString<PhoneNotice>(u"trustiphone"), std::nullopt);
    EXPECT_EQ(enumFromString<PhoneNotice>(u"trustIPhone\n"), std::nullopt);
    EXPECT_EQ(enumFromString<PhoneNotice>(u""), std::nullopt);
    EXPECT_EQ(allCases<PhoneNotice>().size(), 6u);
    EXPECT_EQ(messageKey(PhoneNotice::trustIPhone), u"phones.notice.trustIPhone"_qs);
    EXPECT_EQ(messageKey(PhoneNotice::chooseFileTransfer), u"phones.notice.chooseFileTransfer"_qs);
    // Each reason a device does not open has its notice and its short text, in both languages.
    const std::pair<PhoneAccessProblem, PhoneNotice> told[] = {
        {PhoneAccessProblem::permission, PhoneNotice::allowUsbAccess},
        {PhoneAccessProblem::busy, PhoneNotice::closeOtherProgram},
        {PhoneAccessProblem::chargeOnly, PhoneNotice::leaveChargeOnly},
        {PhoneAccessProblem::unreadable, PhoneNotice::unreadable},
    };
    EXPECT_EQ(allCases<PhoneAccessProblem>().size(), std::size(told));
    for (const auto& [problem, notice] : told) {
        EXPECT_EQ(noticeFor(problem), notice);
        EXPECT_EQ(messageKey(problem), u"phones.unreadable."_qs + rawString(problem));
    }
    for (const QString& language : {u"en"_qs, u"pt-BR"_qs}) {
        for (const PhoneNotice notice : allCases<PhoneNotice>())
            EXPECT_NE(L::string(messageKey(notice), language), messageKey(notice)) << language.toStdString();
        for (const PhoneAccessProblem problem : allCases<PhoneAccessProblem>())
            EXPECT_NE(L::string(messageKey(problem), language), messageKey(problem)) << language.toStdString();
    }
}

}  // namespace
}  // namespace qv::phonescore
