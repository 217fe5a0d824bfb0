#include <array>
#include <chrono>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "NotesApp/NotesTextView.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::notesapp {
namespace {

using notes::TextRange;
using HeldUndo = NotesTextView::HeldUndo;

struct Replacement {
    TextRange range;  // in the text as it reads when it is made
    QString text;
};

// What a view reads as and where its selection stands after each undo and redo.
using Seen = std::vector<std::pair<QString, TextRange>>;

// A held edit of `made` between an edit before it and one after it, then undone and redone through all three: what the
// view shows after each step. Undone or redone, an edit held in slices is replayed a replacement per turn.
Seen undoneAndRedone(const QString& text, const std::vector<Replacement>& made, HeldUndo undo)
{
    NotesTextView view;
    view.replaySlice = std::chrono::milliseconds(0);
    view.setString(text);
    Seen seen;
    EXPECT_TRUE(view.replaceCharacters({text.size(), 0}, QStringLiteral("<")));
    EXPECT_TRUE(view.hold(undo));
    for (const Replacement& replacement : made)
        EXPECT_TRUE(view.replaceWhileHeld(replacement.range, replacement.text.toUtf8()));
    view.release();
    EXPECT_TRUE(view.replaceCharacters({0, 0}, QStringLiteral(">")));
    for (const bool undoing : {true, true, true, false, false, false}) {
        undoing ? view.undo() : view.redo();
        if (view.isReplaying()) {
            EXPECT_EQ(undo, HeldUndo::inSlices);
            EXPECT_TRUE(view.isHeld());
            EXPECT_TRUE(view.isReadOnly());
            // Refused while replayed, as any other edit.
            view.undo();
            EXPECT_TRUE(view.isReplaying());
            QSignalSpy released(&view, &NotesTextView::released);
            EXPECT_TRUE(released.wait(30'000));
        }
        EXPECT_FALSE(view.isHeld());
        EXPECT_FALSE(view.isReadOnly());
        seen.emplace_back(view.string(), view.selectedRange());
    }
    return seen;
}

// An edit held in slices is undone and redone by the view from its own record, over several turns, rather than by the
// surface in one call: the text, the caret and the order of the steps before and after it come out as the surface's
// own undo and redo of the same edit leave them, whatever the order of its replacements and their widths.
TEST(NotesTextViewTest, anEditHeldInSlicesIsUndoneAndRedoneAsTheSurfaceDoesInOneCall)
{
    const QString text = QStringLiteral("n\u00E9e cat\r\n\u20AC\U0001F600 cAt\u2028cat\n").repeated(4);
    struct Case {
        const char* name;
        std::vector<Replacement> made;
        QString replaced;
    };
    const std::array<Case, 4> cases{{
        {"from the last to the first, as a replace-all",
         {{{60, 3}, QStringLiteral("lynx")}, {{30, 3}, QString()}, {{4, 3}, QStringLiteral("\U0001F408")}},
         text.sliced(0, 4) + QStringLiteral("\U0001F408") + text.sliced(7, 23) + text.sliced(33, 27)
             + QStringLiteral("lynx") + text.sliced(63)},
        {"in any order, touching each other",
         {{{4, 3}, QStringLiteral("dog")}, {{7, 2}, QStringLiteral("\r")}, {{0, 4}, QStringLiteral("N\u00C9E ")}},
         QStringLiteral("N\u00C9E dog\r") + text.sliced(9)},
        {"insertions and a removal",
         {{{0, 0}, QStringLiteral("start ")}, {{20, 0}, QStringLiteral("\n")}, {{10, 5}, QString()}},
         QStringLiteral("start ") + text.sliced(0, 4) + text.sliced(9, 5) + QStringLiteral("\n") + text.sliced(14)},
        {"one replacement", {{{4, 3}, QStringLiteral("x")}}, text.sliced(0, 4) + u'x' + text.sliced(7)},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Seen inOneCall = undoneAndRedone(text, c.made, HeldUndo::inOneCall);
        const Seen inSlices = undoneAndRedone(text, c.made, HeldUndo::inSlices);
        ASSERT_EQ(inSlices.size(), 6u);
        const std::array<QString, 6> texts{c.replaced + u'<',       text + u'<', text, text + u'<',
                                           c.replaced + u'<', u'>' + c.replaced + u'<'};
        for (std::size_t i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(inSlices[i].first == texts[i]) << inSlices[i].first.toStdString();
            EXPECT_EQ(inSlices[i].second, inOneCall[i].second);
            EXPECT_TRUE(inOneCall[i].first == texts[i]);
        }
    }
}

// Keys typed while an edit held in slices is undone wait, as they do while it is made, and act in order on the text
// as the undo leaves it, each its own step; the label over the text tells how far the undo is. A text set whole
// meanwhile ends the undo with the history it takes.
TEST(NotesTextViewTest, keysTypedWhileAHeldEditIsUndoneWaitAndFollowIt)
{
    const QString text = QStringLiteral("a cat\n").repeated(50);
    NotesTextView view;
    view.replaySlice = std::chrono::milliseconds(0);
    view.setString(text);
    view.show();
    view.setFocus();
    ASSERT_TRUE(view.hold(HeldUndo::inSlices));
    for (qsizetype line = 49; line >= 0; --line)
        ASSERT_TRUE(view.replaceWhileHeld({line * 6 + 2, 3}, QByteArrayLiteral("lynx")));
    view.release();
    const QString replaced = QStringLiteral("a lynx\n").repeated(50);
    ASSERT_TRUE(view.string() == replaced);
    EXPECT_EQ(view.recordedBytes(), 50 * 7);

    view.undo();
    ASSERT_TRUE(view.isReplaying());
    const QString midway = view.string();
    EXPECT_NE(midway, replaced);
    EXPECT_NE(midway, text);
    QSignalSpy waiting(&view, &NotesTextView::keysWaitingChanged);
    QTest::keyClicks(&view, QStringLiteral("xy"));
    EXPECT_TRUE(view.string() == midway);
    EXPECT_TRUE(view.hasWaitingKeys());
    const auto* label = view.findChild<QLabel*>(QStringLiteral("notesArrivalProgress"));
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->isHidden());
    const QString undoing = L::string(QStringLiteral("notes.held.undoing"));
    EXPECT_TRUE(label->accessibleName().startsWith(undoing.left(undoing.indexOf(u'%'))))
        << label->accessibleName().toStdString();

    ASSERT_TRUE(waiting.wait(30'000));
    ASSERT_FALSE(view.hasWaitingKeys());
    EXPECT_FALSE(view.isHeld());
    EXPECT_TRUE(label->isHidden());
    // The undo leaves the caret after the last text it put back, the last line's "cat".
    EXPECT_TRUE(view.string() == text.sliced(0, 49 * 6 + 5) + QStringLiteral("xy\n")) << view.string().toStdString();
    view.undo();
    EXPECT_TRUE(view.string() == text);
    QSignalSpy ended(&view, &NotesTextView::editEnded);
    view.redo();
    EXPECT_TRUE(view.string() == text.sliced(0, 49 * 6 + 5) + QStringLiteral("xy\n"));
    // The keys took the place of the undone step's redo: what it kept to redo it goes, once their edit has ended.
    ASSERT_TRUE(ended.wait(30'000));
    EXPECT_EQ(view.recordedBytes(), 0);
    view.undo();

    ASSERT_TRUE(view.hold(HeldUndo::inSlices));
    for (qsizetype line = 49; line >= 0; --line)
        ASSERT_TRUE(view.replaceWhileHeld({line * 6 + 2, 3}, QByteArrayLiteral("lynx")));
    view.release();
    view.undo();
    ASSERT_TRUE(view.isReplaying());
    view.setString(QStringLiteral("new"));
    EXPECT_FALSE(view.isReplaying());
    EXPECT_FALSE(view.isHeld());
    EXPECT_TRUE(view.replaceCharacters({0, 1}, QStringLiteral("N")));
    view.undo();
    EXPECT_EQ(view.string(), QStringLiteral("new"));
}

}  // namespace
}  // namespace qv::notesapp
