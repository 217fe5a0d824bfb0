#include <array>

#include <QToolButton>

#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "NotesApp/EditorViewController.h"
#include "NotesApp/FindReplaceController.h"
#include "NotesApp/TabAccessoryStack.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleUI/SymbolImages.h"

namespace qv::notesapp {
namespace {

// A button shows the table's icon for its symbol, or its one-character text where the table has none.
void expectSymbolOrText(const QToolButton* button, const char* symbol, const QString& fallback)
{
    ASSERT_NE(button, nullptr);
    if (ui::SymbolImages::icon(QString::fromLatin1(symbol)).isNull()) {
        EXPECT_TRUE(button->icon().isNull());
        EXPECT_EQ(button->text(), fallback);
    } else {
        EXPECT_FALSE(button->icon().isNull());
    }
}

TEST(EditorSymbolsTest, FindBarAndTabAccessoryTakeTheirIconsFromTheTable)
{
    EditorViewController editor;
    FindReplaceController bar{&editor};
    struct Case {
        const char* objectName;
        const char* symbol;
        const char* fallback;
    };
    const std::array cases{
        Case{"notesFindPrevious", "chevron.up", "↑"},
        Case{"notesFindNext", "chevron.down", "↓"},
        Case{"notesFindClose", "xmark", "✕"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objectName);
        expectSymbolOrText(bar.findChild<QToolButton*>(QString::fromLatin1(c.objectName)), c.symbol,
                           QString::fromUtf8(c.fallback));
    }
    // The close button's symbol has a drawing of its own: it never falls back to text.
    EXPECT_FALSE(bar.findChild<QToolButton*>(QStringLiteral("notesFindClose"))->icon().isNull());

    EditorFixture e;
    notes::NotesSettings settings = e.tabs->settings();
    settings.writesThroughByDefault = true;
    e.tabs->apply(settings);
    NoteWindowController* tab = e.tabs->newBlank(NoteWindowController::Placement::makeNewWindow());
    auto* stack = qobject_cast<TabAccessoryStack*>(tab->window()->accessoryView());
    ASSERT_NE(stack, nullptr);
    expectSymbolOrText(qobject_cast<QToolButton*>(stack->liveWriteMarker()), "record.circle", QStringLiteral("●"));
    expectSymbolOrText(stack->leadingCloseButton(), "xmark", QStringLiteral("✕"));
    EXPECT_FALSE(stack->leadingCloseButton()->icon().isNull());
}

}  // namespace
}  // namespace qv::notesapp
