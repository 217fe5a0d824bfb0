#include <gtest/gtest.h>

#include "HotkeyClaims.h"
#include "QuorvelleCore/Keys/HotkeyRegistry.h"

using namespace qv;

namespace {

const HotkeyBinding kCtrlOptLeft{KeyCode::left, {ModifierCombo::control, ModifierCombo::option}};
const HotkeyBinding kCtrlOptRight{KeyCode::right, {ModifierCombo::control, ModifierCombo::option}};
using qv::test::claim;
using qv::test::kCmdShiftV;

}  // namespace

TEST(HotkeyClaimTest, TitleKeyDefaultsToOwnerAndAction)
{
    EXPECT_EQ(claim("clipboard", "open", kCmdShiftV).titleKey, QStringLiteral("clipboard.hotkey.open"));
    EXPECT_EQ(claim("clipboard", "open", kCmdShiftV, QStringLiteral("x.title")).titleKey, QStringLiteral("x.title"));
    EXPECT_EQ(claim("clipboard", "open", kCmdShiftV, QString()).titleKey, QString());  // given, even empty, is kept
}

TEST(HotkeyRegistryTest, ClaimRules)
{
    HotkeyRegistry r;
    const auto a = claim("snap", "left", kCtrlOptLeft);
    EXPECT_FALSE(r.claim(a));
    EXPECT_FALSE(r.claim(a));  // same claim twice
    ASSERT_EQ(r.claims().size(), 1);

    // Same owner, action and binding with another title: nothing appended, first title kept.
    EXPECT_FALSE(r.claim(claim("snap", "left", kCtrlOptLeft, QStringLiteral("other"))));
    ASSERT_EQ(r.claims().size(), 1);
    EXPECT_EQ(r.claims()[0].titleKey, QStringLiteral("snap.hotkey.left"));

    // Same owner and action, new binding: appended; the action holds both.
    EXPECT_FALSE(r.claim(claim("snap", "left", kCtrlOptRight)));
    EXPECT_EQ(r.claims().size(), 2);

    // Same owner and binding, another action: conflict naming the stored claim.
    const auto b = claim("snap", "right", kCtrlOptLeft);
    const auto conflict = r.claim(b);
    ASSERT_TRUE(conflict);
    EXPECT_EQ(conflict->requested, b);
    EXPECT_EQ(conflict->existing, a);
    EXPECT_EQ(r.claims().size(), 2);
}

TEST(HotkeyRegistryTest, ClaimingAllIsAllOrNothing)
{
    HotkeyRegistry empty;
    auto none = empty.claimingAll({});
    EXPECT_EQ(none.registry, empty);
    EXPECT_FALSE(none.conflict);

    const auto a = claim("clipboard", "open", kCmdShiftV);
    const auto b = claim("clipboard", "paste", kCmdShiftV);
    auto clash = empty.claimingAll({a, b});
    ASSERT_TRUE(clash.conflict);
    EXPECT_EQ(clash.conflict->requested, b);
    EXPECT_EQ(clash.conflict->existing, a);
    EXPECT_TRUE(clash.registry.claims().isEmpty());

    HotkeyRegistry stored;
    stored.claim(claim("snap", "left", kCtrlOptLeft));
    const auto before = stored;
    auto partial = stored.claimingAll({claim("clipboard", "open", kCmdShiftV), claim("snap", "right", kCtrlOptRight),
                                       claim("clipboard", "left", kCtrlOptLeft)});
    ASSERT_TRUE(partial.conflict);
    EXPECT_EQ(partial.registry, before);
    EXPECT_EQ(stored, before);  // the receiver never changes

    auto ok = stored.claimingAll({claim("clipboard", "open", kCmdShiftV), claim("snap", "left", kCtrlOptLeft)});
    EXPECT_FALSE(ok.conflict);
    ASSERT_EQ(ok.registry.claims().size(), 2);
    EXPECT_EQ(ok.registry.claims()[1].ownerID, QStringLiteral("clipboard"));
}

TEST(HotkeyRegistryTest, ReleaseAndConflictQueries)
{
    HotkeyRegistry r;
    r.claim(claim("a", "1", kCtrlOptLeft));
    r.claim(claim("x", "p", kCtrlOptRight));
    r.claim(claim("c", "1", kCmdShiftV));
    const auto before = r;
    r.release(QStringLiteral("nobody"));
    EXPECT_EQ(r, before);
    r.release(QStringLiteral("x"));
    ASSERT_EQ(r.claims().size(), 2);
    EXPECT_EQ(r.claims()[0].ownerID, QStringLiteral("a"));
    EXPECT_EQ(r.claims()[1].ownerID, QStringLiteral("c"));

    HotkeyRegistry q;
    q.claim(claim("x", "p", kCtrlOptLeft));
    EXPECT_FALSE(q.conflicts(kCtrlOptLeft, QStringLiteral("x")));
    EXPECT_EQ(q.conflicts(kCtrlOptLeft, QStringLiteral("y"))->ownerID, QStringLiteral("x"));
    EXPECT_EQ(q.conflicts(kCtrlOptLeft, QStringLiteral("x"), QStringLiteral("q"))->actionID, QStringLiteral("p"));
    EXPECT_FALSE(q.conflicts(kCtrlOptLeft, QStringLiteral("x"), QStringLiteral("p")));
    EXPECT_FALSE(q.conflicts(kCtrlOptRight, QStringLiteral("y"), QStringLiteral("p")));
}
