#include <optional>

#include <gtest/gtest.h>

#include "Snap/DirectShortcuts.h"
#include "Snap/GroupRestore.h"

using namespace qv;
using namespace qv::snap;

TEST(DirectShortcutsTest, ActionsKeysAndFactoryBindings)
{
    struct Case {
        const char* actionID;
        KeyCode key;
        std::optional<EdgeTarget> target;
    };
    const Case direct[] = {
        {"direct.left", KeyCode::left, EdgeTarget::left},
        {"direct.right", KeyCode::right, EdgeTarget::right},
        {"direct.up", KeyCode::up, EdgeTarget::top},
        {"direct.down", KeyCode::down, std::nullopt},
    };
    const Case group[] = {
        {"group.1", KeyCode::one, std::nullopt},
        {"group.2", KeyCode::two, std::nullopt},
        {"group.3", KeyCode::three, std::nullopt},
        {"group.4", KeyCode::four, std::nullopt},
    };
    const ModifierCombo controlOption{ModifierCombo::control, ModifierCombo::option};
    EXPECT_EQ(DirectShortcuts::modifiers(), controlOption);
    EXPECT_EQ(DirectShortcuts::restoreAction(), "direct.down");
    EXPECT_EQ(GroupRestore::actionPrefix(), "group.");

    ASSERT_EQ(DirectShortcuts::actions().size(), std::size(direct));
    ASSERT_EQ(DirectShortcuts::factoryBindings().size(), qsizetype(std::size(direct)));
    for (size_t i = 0; i < std::size(direct); ++i) {
        SCOPED_TRACE(direct[i].actionID);
        EXPECT_EQ(DirectShortcuts::actions()[i].actionID, direct[i].actionID);
        EXPECT_EQ(DirectShortcuts::actions()[i].key, direct[i].key);
        EXPECT_EQ(DirectShortcuts::factoryBindings().value(direct[i].actionID),
                  (HotkeyBinding{direct[i].key, controlOption}));
        EXPECT_EQ(DirectShortcuts::target(direct[i].actionID), direct[i].target);
    }

    ASSERT_EQ(GroupRestore::actions().size(), std::size(group));
    ASSERT_EQ(GroupRestore::factoryBindings().size(), qsizetype(std::size(group)));
    for (size_t i = 0; i < std::size(group); ++i) {
        SCOPED_TRACE(group[i].actionID);
        EXPECT_EQ(GroupRestore::actions()[i].actionID, group[i].actionID);
        EXPECT_TRUE(GroupRestore::actions()[i].actionID.startsWith(GroupRestore::actionPrefix()));
        EXPECT_EQ(GroupRestore::actions()[i].key, group[i].key);
        EXPECT_EQ(GroupRestore::factoryBindings().value(group[i].actionID),
                  (HotkeyBinding{group[i].key, controlOption}));
        EXPECT_EQ(GroupRestore::index(group[i].actionID), int(i));
        EXPECT_EQ(DirectShortcuts::target(group[i].actionID), std::nullopt);
    }
}

TEST(DirectShortcutsTest, NearMissIdsHaveNoIndexOrTarget)
{
    const char* nearMisses[] = {"group.0",  "group.5",  "group.10", "group.", "group",       "Group.1",   "GROUP.1",
                                "group.1 ", " group.1", "group.01", "",       "direct.left", "panel.open"};
    for (const char* id : nearMisses) {
        SCOPED_TRACE(id);
        EXPECT_EQ(GroupRestore::index(QString::fromUtf8(id)), std::nullopt);
    }
    const char* notTargets[] = {"direct.down", "Direct.left", "direct.", "direct.leftt", "group.1", ""};
    for (const char* id : notTargets) {
        SCOPED_TRACE(id);
        EXPECT_EQ(DirectShortcuts::target(QString::fromUtf8(id)), std::nullopt);
    }
}
