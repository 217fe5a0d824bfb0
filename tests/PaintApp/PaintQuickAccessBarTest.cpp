#include <gtest/gtest.h>

#include <optional>

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "PaintApp/PaintQuickAccessBar.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/RerurToolTip.h"

using qv::ModifierCombo;
using qv::ShortcutPolicy;
using qv::paint::PaintCommand;
using qv::paint::PaintCommandState;
using qv::paint::QuickAccessBar;
using qv::paintapp::PaintQuickAccessBar;

namespace {

class PaintQuickAccessBarTest : public testing::Test {
protected:
    void SetUp() override { qv::L::setPreferredLanguage(QStringLiteral("en")); }
    void TearDown() override { qv::L::setPreferredLanguage(std::nullopt); }

    QToolButton* button(const char* command) const
    {
        return bar.findChild<QToolButton*>(QStringLiteral("paint.quickAccess.") + QString::fromLatin1(command));
    }
    /// Save, undo and redo, in that order.
    QList<bool> enabled() const
    {
        return {button("save")->isEnabled(), button("undo")->isEnabled(), button("redo")->isEnabled()};
    }

    PaintQuickAccessBar bar;
};

// Busy turns everything off; the in-place editor's own undo state drives undo and redo while save keeps its
// rule.
TEST_F(PaintQuickAccessBarTest, EnablingFollowsStateAndEditor)
{
    using Editor = std::optional<QuickAccessBar::TextEditorState>;
    struct Case {
        const char* name;
        PaintCommandState state;
        Editor editor;
        QList<bool> expected;
    };
    const auto state = [](bool canUndo, bool canRedo, bool busy) {
        PaintCommandState s;
        s.canUndo = canUndo;
        s.canRedo = canRedo;
        s.isBusy = busy;
        return s;
    };
    const Case cases[] = {
        {"image undo", state(true, false, false), std::nullopt, {true, true, false}},
        {"image redo", state(false, true, false), std::nullopt, {true, false, true}},
        {"busy", state(true, true, true), std::nullopt, {false, false, false}},
        {"busy while editing",
         state(true, true, true),
         QuickAccessBar::TextEditorState{true, true},
         {false, false, false}},
        {"editor has nothing to undo",
         state(true, true, false),
         QuickAccessBar::TextEditorState{false, false},
         {true, false, false}},
        {"editor can redo",
         state(false, false, false),
         QuickAccessBar::TextEditorState{false, true},
         {true, false, true}},
        {"editor can undo",
         state(false, false, false),
         QuickAccessBar::TextEditorState{true, false},
         {true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar.apply(c.state, c.editor);
        EXPECT_EQ(enabled(), c.expected);
    }
}

// A click names its command; a tag outside the command list is ignored.
TEST_F(PaintQuickAccessBarTest, ClicksReportTheirCommand)
{
    bar.apply(PaintCommandState{.canUndo = true, .canRedo = true}, std::nullopt);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QList<PaintCommand> seen;
    QObject::connect(&bar, &PaintQuickAccessBar::commandRequested, [&](PaintCommand c) { seen.append(c); });
    QTest::mouseClick(button("undo"), Qt::LeftButton);
    QTest::mouseClick(button("save"), Qt::LeftButton);
    QTest::mouseClick(button("redo"), Qt::LeftButton);
    EXPECT_EQ(seen, (QList<PaintCommand>{PaintCommand::undo, PaintCommand::save, PaintCommand::redo}));
    seen.clear();
    for (int tag : {-1, 3, 1000})
        bar.buttonClicked(tag);
    EXPECT_TRUE(seen.isEmpty());
    bar.buttonClicked(2);
    EXPECT_EQ(seen, QList<PaintCommand>{PaintCommand::redo});
}

// Titles and tool tips follow the language and the shortcut policy.
TEST_F(PaintQuickAccessBarTest, ToolTipsFollowTheShortcutPolicy)
{
    struct Case {
        const char* language;
        ModifierCombo primary;
        const char* save;
        const char* redo;
        const char* bar;
    };
    const Case cases[] = {
        {"en", ModifierCombo::control, "Save (⌃S)", "Redo (⌃Y)", "Quick access"},
        {"en", ModifierCombo::command, "Save (⌘S)", "Redo (⇧⌘Z)", "Quick access"},
        {"pt-BR", ModifierCombo::control, "Salvar (⌃S)", "Refazer (⌃Y)", "Acesso rápido"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.language << " " << c.primary.displayName().toStdString());
        qv::L::setPreferredLanguage(QString::fromLatin1(c.language));
        ShortcutPolicy policy;
        policy.primary = c.primary;
        bar.applyLanguage(policy);
        EXPECT_EQ(qv::rerurToolTip(button("save")), QString::fromUtf8(c.save));
        EXPECT_EQ(qv::rerurToolTip(button("redo")), QString::fromUtf8(c.redo));
        const QString title = QString::fromUtf8(c.save).section(QLatin1Char(' '), 0, 0);
        EXPECT_EQ(button("save")->accessibleName(), title);
        EXPECT_EQ(bar.accessibleName(), QString::fromUtf8(c.bar));
    }
}

}  // namespace
