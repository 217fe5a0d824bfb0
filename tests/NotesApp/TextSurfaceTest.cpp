#include <array>
#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "NotesApp/EditorViewController.h"
#include "NotesApp/NotesTextView.h"
#include "NotesApp/SpellChecker.h"
#include "NotesApp/SurfaceIdleGate.h"
#include "NotesApp/SurfaceSlices.h"
#include "NotesApp/Utf16Offsets.h"
#include "NotesCore/CursorPosition.h"
#include "NotesCore/LineIndex.h"
#include "Platform/FileNameCodec.h"
#include "QvTestPaths.h"

namespace qv::notesapp {
namespace {

using notes::TextRange;

// Every kind of break and space the surface must keep as it was given.
const QString kAwkward = QStringLiteral("a\rb\r\nc") + QChar(0x2028) + u'd' + QChar(0x2029) + u'e' + QChar(0x00A0)
                         + u'f' + QChar(0) + QStringLiteral("g\U0001F600h\u00E9\n");

TEST(Utf16OffsetsTest, convertsBothWaysOverMixedWidths)
{
    const QString text = QStringLiteral("a\u00E9\u20AC\U0001F600z");  // 1, 2, 3 and 4 UTF-8 bytes
    const QByteArray bytes = text.toUtf8();
    struct Case {
        const char* name;
        qsizetype utf16;
        qsizetype utf8;
    };
    const std::array<Case, 6> cases{{
        {"start", 0, 0},
        {"after ascii", 1, 1},
        {"after two-byte", 2, 3},
        {"after three-byte", 3, 6},
        {"after pair", 5, 10},
        {"end", 6, 11},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf16Offsets::toUtf8(text, c.utf16), c.utf8);
        EXPECT_EQ(Utf16Offsets::toUtf8(bytes, c.utf16), c.utf8);
        EXPECT_EQ(Utf16Offsets::toUtf16(bytes, c.utf8), c.utf16);
    }
    // Inside a sequence or a pair: the start of it; beyond the end: the end.
    EXPECT_EQ(Utf16Offsets::toUtf16(bytes, 8), 3);
    EXPECT_EQ(Utf16Offsets::toUtf8(text, 4), 6);
    EXPECT_EQ(Utf16Offsets::toUtf8(bytes, 4), 6);
    EXPECT_EQ(Utf16Offsets::toUtf16(bytes, 99), 6);
    EXPECT_EQ(Utf16Offsets::toUtf8(text, 99), 11);
}

TEST(NotesTextViewTest, keepsEveryByteAndRoundTripsOffsets)
{
    NotesTextView view;
    view.setString(kAwkward);
    EXPECT_EQ(view.string(), kAwkward);
    EXPECT_EQ(view.utf8(), kAwkward.toUtf8());
    EXPECT_EQ(view.utf16Length(), kAwkward.size());
    for (qsizetype offset = 0; offset <= kAwkward.size(); ++offset) {
        if (offset < kAwkward.size() && kAwkward[offset].isLowSurrogate())
            continue;
        SCOPED_TRACE(offset);
        view.setSelectedRange({offset, kAwkward.size() - offset});
        EXPECT_EQ(view.selectedRange(), (TextRange{offset, kAwkward.size() - offset}));
    }

    // An edit next to the awkward characters changes only what it replaces.
    const qsizetype afterEmoji = kAwkward.indexOf(u'h');
    ASSERT_TRUE(view.replaceCharacters({afterEmoji, 1}, QStringLiteral("H\r\n")));
    QString expected = kAwkward;
    expected.replace(afterEmoji, 1, QStringLiteral("H\r\n"));
    EXPECT_EQ(view.string(), expected);
    view.undo();
    EXPECT_EQ(view.string(), kAwkward);
}

TEST(EditorViewControllerTest, zoomRuleClampsAndIgnoresTinyChanges)
{
    struct Case {
        const char* name;
        // The start: a percent, then steps (a zoom that no percent gives exactly).
        int startPercent;
        int startSteps;
        std::optional<int> step;
        std::optional<int> percent;
        double expected;
        bool reported;
    };
    const std::array<Case, 8> cases{{
        {"in at the top", 400, 0, 1, {}, 4.0, false},
        {"in near the top", 390, 0, 1, {}, 4.0, true},
        {"out at the bottom", 50, 0, -1, {}, 0.5, false},
        {"out from one", 100, 0, -1, {}, 1.0 / 1.1, true},
        {"percent below", 100, 0, {}, 37, 0.5, true},
        {"percent above", 100, 0, {}, 1000, 4.0, true},
        // 1.45 × 1.1³ = 1.92995, within 0.0001 of 193 %.
        {"percent within a hair", 145, 3, {}, 193, 1.92995, false},
        {"percent 150", 100, 0, {}, 150, 1.5, true},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorViewController editor;
        editor.view();
        editor.setZoomPercent(c.startPercent);
        editor.stepZoom(c.startSteps);
        ASSERT_NEAR(editor.zoom(), c.startPercent / 100.0 * std::pow(1.1, c.startSteps), 1e-12);
        int reports = 0;
        QObject::connect(&editor, &EditorViewController::zoomChanged, [&] { ++reports; });
        const double before = editor.zoom();
        if (c.step)
            editor.stepZoom(*c.step);
        else
            editor.setZoomPercent(*c.percent);
        if (c.reported) {
            EXPECT_NEAR(editor.zoom(), c.expected, 1e-9);
            EXPECT_EQ(reports, 1);
        } else {
            EXPECT_DOUBLE_EQ(editor.zoom(), before);
            EXPECT_NEAR(editor.zoom(), c.expected, 1e-9);
            EXPECT_EQ(reports, 0);
        }
    }
    EditorViewController editor;
    editor.stepZoom(-1);
    EXPECT_EQ(editor.zoomPercent(), 91);
    editor.setZoomPercent(100);
    editor.stepZoom(1);
    editor.stepZoom(1);
    EXPECT_EQ(editor.zoomPercent(), 121);
}

TEST(EditorViewControllerTest, wheelTurnsIntoZoomStepsWithTheExactModifier)
{
    struct Event {
        ModifierCombo modifiers;
        double delta;
        bool began = false;
        bool ended = false;
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
        int stepsIn;
        double leftOver;
        bool lastScrolls;
    };
    const ModifierCombo command = ModifierCombo::command;
    const ModifierCombo commandShift = ModifierCombo::command | ModifierCombo::shift;
    const std::array<Case, 6> cases{{
        {"three small", {{command, 5}, {command, 5}, {command, 5}}, 1, 3, false},
        {"one large", {{command, 30}}, 2, 6, false},
        {"back and forth", {{command, 5}, {command, -13}}, 0, -8, false},
        {"extra modifier scrolls", {{command, 5}, {commandShift, 5}}, 0, 0, true},
        {"ended gesture clears", {{command, 5}, {command, 5, false, true}}, 0, 0, false},
        {"began gesture clears", {{command, 11}, {command, 5, true}}, 0, 5, false},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotesTextView view;
        int steps = 0;
        QObject::connect(&view, &NotesTextView::zoomStepped, [&](int step) { steps += step; });
        std::optional<QList<int>> last;
        for (const Event& e : c.events)
            last = view.wheel(e.modifiers, e.delta, e.began, e.ended);
        EXPECT_EQ(steps, c.stepsIn);
        EXPECT_DOUBLE_EQ(view.scrollAccumulation, c.leftOver);
        EXPECT_EQ(!last.has_value(), c.lastScrolls);
    }
}

TEST(EditorViewControllerTest, editsKeepTheLineIndexAndReportOnce)
{
    EditorViewController editor;
    QWidget* root = editor.view();
    root->show();
    editor.setText(kAwkward);
    EXPECT_FALSE(editor.isEditing());
    EXPECT_EQ(editor.lines(), notes::LineIndex(kAwkward));

    int textChanges = 0;
    int selectionChanges = 0;
    QObject::connect(&editor, &EditorViewController::textChanged, [&] { ++textChanges; });
    QObject::connect(&editor, &EditorViewController::selectionChanged, [&] { ++selectionChanges; });
    editor.setText(kAwkward);  // unchanged: nothing happens
    EXPECT_EQ(textChanges, 0);

    NotesTextView* view = editor.textView();
    view->setSelectedRange({3, 0});
    view->setFocus();
    QCoreApplication::processEvents();
    selectionChanges = 0;
    QTest::keyClicks(view, QStringLiteral("x"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return textChanges == 1; }, 5000));
    // The caret moved with the keystroke, but only the edit is reported.
    QCoreApplication::processEvents();
    EXPECT_EQ(selectionChanges, 0);
    EXPECT_EQ(view->selectedRange(), (TextRange{4, 0}));
    // Moving the caret alone is a selection change.
    QTest::keyClick(view, Qt::Key_Left);
    EXPECT_TRUE(QTest::qWaitFor([&] { return selectionChanges == 1; }, 5000));
    EXPECT_EQ(textChanges, 1);
    EXPECT_FALSE(editor.isEditing());
    EXPECT_EQ(editor.lines(), notes::LineIndex(view->string()));
    EXPECT_EQ(view->string().mid(3, 1), QStringLiteral("x"));

    // A replacement across a break is one edit for the index too.
    view->replaceCharacters({0, 5}, QStringLiteral("one\ntwo\rthree"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return textChanges == 2; }, 5000));
    EXPECT_EQ(editor.lines(), notes::LineIndex(view->string()));

    EXPECT_TRUE(editor.goTo(2));
    EXPECT_EQ(view->selectedRange(), (TextRange{4, 0}));
    const TextRange before = view->selectedRange();
    EXPECT_FALSE(editor.goTo(0));
    EXPECT_FALSE(editor.goTo(editor.lines().lineCount() + 1));
    EXPECT_EQ(view->selectedRange(), before);
}

// A key whose text lies beyond the basic plane (an emoji, a mathematical letter) types like any other key: at the
// caret, in place of the selection as one undo step, not with Control alone, and not into a read-only text.
TEST(NotesTextViewTest, typesCharactersBeyondTheBasicPlane)
{
    NotesTextView view;
    view.setString(QStringLiteral("ab cd"));
    view.setFocus();
    const auto press = [&](char32_t character, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, int(character), modifiers, QString::fromUcs4(&character, 1));
        QApplication::sendEvent(&view, &event);
        QCoreApplication::processEvents();
    };
    view.setSelectedRange({5, 0});
    press(U'\U0001F600');
    EXPECT_EQ(view.string(), QStringLiteral("ab cd\U0001F600"));
    EXPECT_EQ(view.selectedRange(), (TextRange{7, 0}));

    view.setSelectedRange({3, 2});
    press(U'\U0001D49C');
    EXPECT_EQ(view.string(), QStringLiteral("ab \U0001D49C\U0001F600"));
    EXPECT_EQ(view.selectedRange(), (TextRange{5, 0}));
    view.undo();
    EXPECT_EQ(view.string(), QStringLiteral("ab cd\U0001F600"));

    press(U'\U0001F600', Qt::ControlModifier);
    EXPECT_EQ(view.string(), QStringLiteral("ab cd\U0001F600"));
    view.setReadOnly(true);
    press(U'\U0001F600');
    EXPECT_EQ(view.string(), QStringLiteral("ab cd\U0001F600"));
}

// The surface reads a range out of one line's bytes; every range of the awkward text comes back as it is, and an
// end between the halves of a pair moves to the pair's start.
TEST(NotesTextViewTest, readsAnyRangeOfTheText)
{
    NotesTextView view;
    view.setString(kAwkward);
    for (qsizetype from = 0; from <= kAwkward.size(); ++from) {
        for (qsizetype to = from; to <= kAwkward.size(); ++to) {
            SCOPED_TRACE(QStringLiteral("%1..%2").arg(from).arg(to).toStdString());
            const auto inPair = [&](qsizetype at) { return at < kAwkward.size() && kAwkward[at].isLowSurrogate(); };
            if (inPair(from))
                continue;
            EXPECT_EQ(view.text({from, to - from}), kAwkward.mid(from, inPair(to) ? to - from - 1 : to - from));
        }
    }
    EXPECT_TRUE(view.text({-3, 2}).isEmpty());
    EXPECT_EQ(view.text({kAwkward.size() - 1, 10}), kAwkward.right(1));
}

// A long text is copied a slice per turn, each slice read on either side of the surface's gap (put in the middle
// by an edit): whatever the slice, the copy is the text's bytes and the revision the text's; readers share a copy;
// an edit between two slices starts the copy again, so it never mixes two texts; a reader that goes gets nothing.
TEST(NotesTextViewTest, readsTheTextInSlicesAcrossTheGapAndAgainAfterAnEdit)
{
    NotesTextView view;
    view.setString(kAwkward.repeated(40));
    ASSERT_TRUE(view.replaceCharacters({view.utf16Length() / 2 + 1, 0}, QStringLiteral("\u00E9")));
    QCoreApplication::processEvents();
    for (const qsizetype slice : {qsizetype(13), qsizetype(100), qsizetype(1) << 20}) {
        SCOPED_TRACE(slice);
        std::optional<std::pair<QByteArray, quint64>> read;
        SurfaceSlices::read(
            &view, &view, [&](QByteArray bytes, quint64 revision) { read.emplace(std::move(bytes), revision); }, slice);
        ASSERT_TRUE(QTest::qWaitFor([&] { return read.has_value(); }, 5000));
        EXPECT_EQ(read->first, view.utf8());
        EXPECT_EQ(read->second, view.revision());
    }

    // The text as read already is handed over at once, the same bytes.
    std::optional<std::pair<QByteArray, quint64>> again;
    SurfaceSlices::read(&view, &view, [&](QByteArray bytes, quint64 revision) { again.emplace(bytes, revision); });
    ASSERT_TRUE(again);
    EXPECT_EQ(again->first, view.utf8());

    // Two readers asking while one copy goes on share it; an edit between its slices starts it again.
    ASSERT_TRUE(view.replaceCharacters({0, 1}, QStringLiteral("A")));
    std::optional<std::pair<QByteArray, quint64>> read;
    std::optional<std::pair<QByteArray, quint64>> sharing;
    SurfaceSlices::read(
        &view, &view, [&](QByteArray bytes, quint64 revision) { read.emplace(std::move(bytes), revision); }, 97);
    SurfaceSlices::read(
        &view, &view, [&](QByteArray bytes, quint64 revision) { sharing.emplace(std::move(bytes), revision); }, 97);
    ASSERT_FALSE(read);
    ASSERT_TRUE(view.replaceCharacters({3, 4}, QStringLiteral("\U0001F600")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.has_value() && sharing.has_value(); }, 5000));
    EXPECT_EQ(read->first, view.utf8());
    EXPECT_EQ(read->second, view.revision());
    EXPECT_EQ(sharing->first.constData(), read->first.constData());

    bool handedOver = false;
    ASSERT_TRUE(view.replaceCharacters({0, 1}, QStringLiteral("B")));
    {
        QObject receiver;
        SurfaceSlices::read(
            &view, &receiver, [&](QByteArray, quint64) { handedOver = true; }, 7);
    }
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(handedOver);
}

// While held, the text takes only the held edit's replacements: a replacement and undo change nothing, keys typed
// wait, and the view reads as read-only. Released, the keys act before anything after them, each its own undo step,
// and the replacements are one undo step and one redo step. A text set whole ends the hold; a read-only view cannot
// be held.
TEST(NotesTextViewTest, aHeldTextTakesOnlyItsOwnReplacementsAsOneUndoStep)
{
    NotesTextView view;
    view.setString(QStringLiteral("one two three"));
    ASSERT_TRUE(view.replaceCharacters({0, 0}, QStringLiteral(">")));
    QCoreApplication::processEvents();
    ASSERT_TRUE(view.hold());
    EXPECT_TRUE(view.isReadOnly());
    EXPECT_FALSE(view.hold());
    EXPECT_FALSE(view.replaceCharacters({0, 0}, QStringLiteral("x")));
    view.setFocus();
    QTest::keyClicks(&view, QStringLiteral("y"));
    view.undo();
    EXPECT_EQ(view.string(), QStringLiteral(">one two three"));
    EXPECT_TRUE(view.replaceWhileHeld({9, 5}, QByteArrayLiteral("3")));
    QCoreApplication::processEvents();
    view.undo();
    EXPECT_EQ(view.string(), QStringLiteral(">one two 3"));
    EXPECT_TRUE(view.replaceWhileHeld({1, 3}, QByteArrayLiteral("\xC3\xA9")));
    EXPECT_TRUE(view.hasWaitingKeys());
    view.release();
    EXPECT_FALSE(view.isReadOnly());
    EXPECT_EQ(view.string(), QStringLiteral(">\u00E9 two 3"));
    view.undo();
    EXPECT_FALSE(view.hasWaitingKeys());
    EXPECT_EQ(view.string(), QStringLiteral(">\u00E9 two 3"));
    view.undo();
    EXPECT_EQ(view.string(), QStringLiteral(">one two three"));
    view.redo();
    EXPECT_EQ(view.string(), QStringLiteral(">\u00E9 two 3"));
    view.undo();
    view.undo();
    EXPECT_EQ(view.string(), QStringLiteral("one two three"));

    ASSERT_TRUE(view.hold());
    view.setString(QStringLiteral("new"));
    EXPECT_FALSE(view.isHeld());
    EXPECT_FALSE(view.isReadOnly());
    EXPECT_FALSE(view.replaceWhileHeld({0, 1}, QByteArrayLiteral("N")));
    EXPECT_TRUE(view.replaceCharacters({0, 1}, QStringLiteral("N")));
    view.undo();
    EXPECT_EQ(view.string(), QStringLiteral("new"));

    view.setReadOnly(true);
    EXPECT_FALSE(view.hold());
    EXPECT_FALSE(view.isHeld());
}

// Edits of every kind keep the line index, the length and the caret's place equal to what the whole text gives,
// though the editor reads only the lines around each edit.
TEST(EditorViewControllerTest, editsKeepTheIndexAndThePlaceInStepWithTheText)
{
    EditorViewController editor;
    editor.view()->show();
    QString text;
    for (int line = 0; line < 300; ++line)
        text += QStringLiteral("line %1 \u00E9\U0001F600\r\n").arg(line);
    editor.setText(text);
    NotesTextView* view = editor.textView();
    // Where each edit starts: after `skip` units of the first `anchor` from `searchFrom` (none: the end); it
    // removes `removed` units, or those up to `removeUntil`.
    struct Case {
        const char* name;
        QString anchor;
        qsizetype searchFrom;
        qsizetype skip;
        qsizetype removed;
        QString removeUntil;
        QString inserted;
    };
    const std::array<Case, 7> cases{{
        {"a key", QStringLiteral("line 0"), 0, 5, 0, {}, QStringLiteral("x")},
        {"a break", QStringLiteral("line 3 "), 0, 4, 0, {}, QStringLiteral("\n")},
        {"an LF that joins a CR", QStringLiteral("\r"), 200, 1, 0, {}, QStringLiteral("\n")},
        {"a pair and a break removed", QStringLiteral("\U0001F600"), 300, 0, 4, {}, {}},
        {"a paste of lines", QStringLiteral("line 2"), 300, 0, 0, {}, QStringLiteral("a\rb\r\nc\u2028d\u2029e\u0085f")},
        {"lines removed across the middle", QStringLiteral("line 100 "), 0, 0, 0, QStringLiteral("line 110 "),
         QStringLiteral("y")},
        {"the end", {}, 0, 0, 0, {}, QStringLiteral("\U0001F600\n")},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype from = c.anchor.isEmpty() ? text.size() : text.indexOf(c.anchor, c.searchFrom) + c.skip;
        const qsizetype removed = c.removeUntil.isEmpty() ? c.removed : text.indexOf(c.removeUntil, from) - from;
        ASSERT_GE(from, 0);
        ASSERT_GE(removed, 0);
        ASSERT_TRUE(view->replaceCharacters({from, removed}, c.inserted));
        text.replace(from, removed, c.inserted);
        ASSERT_EQ(view->string(), text);
        EXPECT_EQ(view->utf16Length(), text.size());
        EXPECT_EQ(editor.lines(), notes::LineIndex(text));
        for (const qsizetype caret : {qsizetype(0), from, from + c.inserted.size(), text.size()}) {
            view->setSelectedRange({caret, 0});
            const EditorViewController::Place place = editor.place();
            EXPECT_EQ(place.position, notes::CursorPosition::at(caret, text)) << caret;
            EXPECT_EQ(place.characters, text.size());
        }
    }
    view->undo();
    EXPECT_EQ(editor.lines(), notes::LineIndex(view->string()));
    view->setSelectedRange({3, 4});
    EXPECT_EQ(editor.place().selection, 4);
}

// With no assistive tool active the surface's accessible interface is a plain editable widget, which does no
// bookkeeping of the caret; it keeps the surface's accessible name.
TEST(NotesTextViewTest, plainAccessibleInterfaceWhileNoAssistiveToolIsActive)
{
    ASSERT_FALSE(QAccessible::isActive());
    EditorViewController editor;
    editor.view()->show();
    editor.setText(QStringLiteral("one two"));
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(editor.textView());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->role(), QAccessible::EditableText);
    EXPECT_EQ(made->textInterface(), nullptr);
    EXPECT_EQ(made->text(QAccessible::Name), editor.textView()->accessibleName());
}

// While keys arrive the surface wraps only the lines in view; those out of view wait for a pause in typing, so no
// key waits for them. The text reads wrapped where the user looks, before and after scrolling, and the rest is
// wrapped once typing pauses. The surface keeps the layouts of the page in view only, however wrapping is set.
TEST(NotesTextViewTest, typingHoldsTheWrappingOfLinesOutOfView)
{
    SurfaceIdleGate& gate = SurfaceIdleGate::shared();
    const auto restorePause = qScopeGuard([&gate, pause = gate.pause()] { gate.setPause(pause); });
    gate.setPause(std::chrono::hours(1));
    EditorViewController editor;
    editor.view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.view()));
    editor.setWrapsLines(false);
    editor.setWrapsLines(true);
    QString line;
    while (line.size() < 400)
        line += QStringLiteral("wrapped words ");
    constexpr long kLines = 4000;
    editor.setText(line + QString(u'\n' + line).repeated(kLines - 1));
    NotesTextView* view = editor.textView();
    // A text this long reaches the surface in parts: the lines asked about below are all there, none wrapped yet.
    view->finishArriving();
    EXPECT_EQ(view->SendScintilla(NotesTextView::SCI_GETLAYOUTCACHE), NotesTextView::SC_CACHE_PAGE);

    const auto displayLines = [view](long from, long to) {
        return view->SendScintilla(NotesTextView::SCI_VISIBLEFROMDOCLINE, to)
               - view->SendScintilla(NotesTextView::SCI_VISIBLEFROMDOCLINE, from);
    };
    const auto wrapped = [&](long at) {
        return displayLines(at, at + 1) == view->SendScintilla(NotesTextView::SCI_WRAPCOUNT, at);
    };
    const auto inView = [&] {
        const long top = view->SendScintilla(NotesTextView::SCI_DOCLINEFROMVISIBLE,
                                             view->SendScintilla(NotesTextView::SCI_GETFIRSTVISIBLELINE));
        return std::pair(top, top + 4);
    };
    ASSERT_GT(view->SendScintilla(NotesTextView::SCI_WRAPCOUNT, 1500), 1);

    view->setFocus();
    QTest::keyClick(view, Qt::Key_A);
    EXPECT_TRUE(gate.isHolding());
    // Enough turns of the loop for the surface to wrap well past line 1500 in the background.
    for (int turn = 0; turn < 40; ++turn)
        QCoreApplication::processEvents();
    for (const auto& [from, to] : {inView(), std::pair(0L, 4L)})
        for (long at = from; at < to; ++at)
            EXPECT_TRUE(wrapped(at)) << at;
    EXPECT_FALSE(wrapped(1500));

    view->SendScintilla(NotesTextView::SCI_SETFIRSTVISIBLELINE,
                        view->SendScintilla(NotesTextView::SCI_VISIBLEFROMDOCLINE, 3000));
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    const auto [top, bottom] = inView();
    EXPECT_GE(top, 2990);
    for (long at = top; at < bottom; ++at)
        EXPECT_TRUE(wrapped(at)) << at;
    EXPECT_FALSE(wrapped(1500));
    EXPECT_EQ(view->text({0, 1}), QStringLiteral("a"));

    gate.setPause(std::chrono::milliseconds(0));
    QTest::keyClick(view, Qt::Key_B);
    EXPECT_TRUE(QTest::qWaitFor([&] { return wrapped(1500) && wrapped(kLines - 1); }, 20000));
    EXPECT_FALSE(gate.isHolding());
}

// Ctrl+End (and Ctrl+Shift+End) right after a long text opened, before the lines out of view are wrapped: the
// caret goes to the end of the text once it has arrived, the last lines are in view and wrapped, and the lines between wait for a pause
// in typing instead of all being laid out before the key is done, which left the window frozen for many seconds.
TEST(NotesTextViewTest, aJumpToTheEndWrapsOnlyTheLinesInView)
{
    SurfaceIdleGate& gate = SurfaceIdleGate::shared();
    const auto restorePause = qScopeGuard([&gate, pause = gate.pause()] { gate.setPause(pause); });
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
        SCOPED_TRACE(modifiers.testFlag(Qt::ShiftModifier) ? "Ctrl+Shift+End" : "Ctrl+End");
        gate.setPause(std::chrono::hours(1));
        EditorViewController editor;
        editor.view()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.view()));
        editor.setWrapsLines(true);
        QString line;
        while (line.size() < 400)
            line += QStringLiteral("wrapped words ");
        constexpr long kLines = 4000;
        editor.setText(line + QString(u'\n' + line).repeated(kLines - 1));
        NotesTextView* view = editor.textView();
        const auto wrapped = [view](long at) {
            return view->SendScintilla(NotesTextView::SCI_VISIBLEFROMDOCLINE, at + 1)
                       - view->SendScintilla(NotesTextView::SCI_VISIBLEFROMDOCLINE, at)
                   == view->SendScintilla(NotesTextView::SCI_WRAPCOUNT, at);
        };
        view->setFocus();
        QTest::keyClick(view, Qt::Key_End, modifiers);
        // A text this long arrives in parts: the key waits for the rest, the window answering meanwhile.
        ASSERT_TRUE(QTest::qWaitFor([view] { return !view->isArriving(); }, 20000));
        EXPECT_EQ(view->selectedRange().end(), view->utf16Length());
        EXPECT_EQ(view->SendScintilla(NotesTextView::SCI_GETWRAPMODE), NotesTextView::SC_WRAP_WORD);
        EXPECT_EQ(view->SendScintilla(NotesTextView::SCI_WRAPCOUNT, 2000), 1) << "laid out before the key was done";
        for (int turn = 0; turn < 40; ++turn)
            QCoreApplication::processEvents();
        const long top = view->SendScintilla(NotesTextView::SCI_DOCLINEFROMVISIBLE,
                                             view->SendScintilla(NotesTextView::SCI_GETFIRSTVISIBLELINE));
        EXPECT_GE(top, kLines - 10);
        for (long at = top; at < kLines; ++at)
            EXPECT_TRUE(wrapped(at) && view->SendScintilla(NotesTextView::SCI_WRAPCOUNT, at) > 1) << at;

        gate.setPause(std::chrono::milliseconds(0));
        // A key that leaves the caret at the end: the pause in typing after it wraps the rest.
        QTest::keyClick(view, Qt::Key_Right);
        EXPECT_TRUE(QTest::qWaitFor([&] { return wrapped(0) && wrapped(2000) && wrapped(kLines - 2); }, 20000));
        EXPECT_GE(view->SendScintilla(NotesTextView::SCI_DOCLINEFROMVISIBLE,
                                      view->SendScintilla(NotesTextView::SCI_GETFIRSTVISIBLELINE)),
                  kLines - 10);
    }
}

// The surface's idle timer, as the application's events show it (the surface's layer is no child of the view).
class IdleTimerSpy final : public QObject {
public:
    IdleTimerSpy() { QCoreApplication::instance()->installEventFilter(this); }
    ~IdleTimerSpy() override { QCoreApplication::instance()->removeEventFilter(this); }
    QTimer* timer = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!timer && event->type() == QEvent::Timer && watched->parent()
            && watched->parent()->inherits("QsciScintillaQt"))
            timer = qobject_cast<QTimer*>(watched);
        return false;
    }
};

// The lines out of view are wrapped a stretch of work at a time: once the slices made back to back have taken the
// budget on the gate's clock, the surface's work stops for a rest, and it goes on afterwards to the end of the text.
// Slices that each take the budget rest after every one; shorter ones run together until they add up to it. The
// text in view stays where it was, the caret with it.
TEST(NotesTextViewTest, wrappingOutOfViewRestsAfterEachStretchOfWork)
{
    SurfaceIdleGate& gate = SurfaceIdleGate::shared();
    const auto restoreClock = qScopeGuard([&gate] { gate.setClock(systemSteadyNow()); });
    struct Case {
        const char* name;
        SteadyClock::duration slice;
        int slicesPerStretch;
    };
    const std::array<Case, 2> cases{{
        {"slices as long as the budget", SurfaceIdleGate::workBudget, 1},
        {"slices of a third of it",
         std::chrono::microseconds(SurfaceIdleGate::workBudget) / 3 + std::chrono::microseconds(1), 3},
    }};
    SteadyClock::time_point now{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every reading of the clock moves it on by a slice: a slice reads it at its start and at its end.
        gate.setClock([&now, step = c.slice] { return now += step; });
        EditorViewController editor;
        editor.view()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.view()));
        editor.setWrapsLines(true);
        QString line;
        while (line.size() < 400)
            line += QStringLiteral("wrapped words ");
        constexpr long kLines = 3000;
        editor.setText(line + QString(u'\n' + line).repeated(kLines - 1));
        NotesTextView* view = editor.textView();
        view->finishArriving();
        view->setSelectedRange({5, 0});
        IdleTimerSpy spy;
        ASSERT_TRUE(QTest::qWaitFor([&] { return spy.timer != nullptr; }, 10000));
        QTimer* idle = spy.timer;
        // Counted after the gate has seen the slice end; the first stretch is seen in part.
        QList<int> stretches{0};
        const auto counting = QObject::connect(idle, &QTimer::timeout, [&] {
            ++stretches.last();
            if (gate.isResting()) {
                EXPECT_FALSE(idle->isActive());
                stretches.append(0);
            }
        });
        const auto wrappedToTheEnd = [view] {
            const long each = view->SendScintilla(NotesTextView::SCI_WRAPCOUNT, 0L);
            return each > 1 && view->SendScintilla(NotesTextView::SCI_WRAPCOUNT, kLines - 1) == each
                   && view->SendScintilla(NotesTextView::SCI_VISIBLEFROMDOCLINE, kLines - 1) == (kLines - 1) * each;
        };
        ASSERT_TRUE(QTest::qWaitFor(wrappedToTheEnd, 60000));
        QObject::disconnect(counting);
        ASSERT_GT(stretches.size(), 3);
        // The last stretch ends with the work, whatever it added up to.
        for (qsizetype i = 1; i + 1 < stretches.size(); ++i)
            EXPECT_EQ(stretches[i], c.slicesPerStretch) << i;
        EXPECT_EQ(view->SendScintilla(NotesTextView::SCI_GETFIRSTVISIBLELINE), 0);
        EXPECT_EQ(view->selectedRange(), (notes::TextRange{5, 0}));
    }
}

TEST(EditorViewControllerTest, escapeGoesToTheOwnerFirst)
{
    EditorViewController editor;
    editor.view()->show();
    editor.setText(QStringLiteral("one two three"));
    NotesTextView* view = editor.textView();
    int asked = 0;
    bool handles = true;
    QObject::connect(&editor, &EditorViewController::cancelRequested, [&](bool* handled) {
        ++asked;
        *handled = handles;
    });
    // The surface's own Escape drops extra selections; one answered by the owner leaves them.
    const auto selectTwice = [&] {
        view->SendScintilla(QsciScintillaBase::SCI_SETSELECTION, 4UL, 0L);
        view->SendScintilla(QsciScintillaBase::SCI_ADDSELECTION, 13UL, 8L);
        return view->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONS) == 2;
    };
    struct Case {
        const char* name;
        bool handles;
        long selectionsAfter;
    };
    const std::array<Case, 2> cases{{{"handled by the owner", true, 2}, {"left to the surface", false, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handles = c.handles;
        const int before = asked;
        ASSERT_TRUE(selectTwice());
        QTest::keyClick(view, Qt::Key_Escape);
        EXPECT_EQ(asked, before + 1);
        EXPECT_EQ(view->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONS), c.selectionsAfter);
    }
}

TEST(SpellCheckerTest, underlinesWordsTheFixtureDictionaryLacks)
{
    // Enchant keeps a personal word list in its configuration folder: give it a copy of the fixture, never the
    // source tree.
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    ASSERT_TRUE(QDir(config.path()).mkdir(QStringLiteral("hunspell")));
    for (const char* name : {"qv_QV.aff", "qv_QV.dic"}) {
        const QString file = QStringLiteral("hunspell/") + QLatin1String(name);
        ASSERT_TRUE(QFile::copy(QV_TEST_DATA_DIR + u'/' + file, config.filePath(file)));
    }
    qputenv("ENCHANT_CONFIG_DIR", qv::FileNameCodec::encode(config.path()));
    SpellChecker checker(QStringLiteral("qv_QV"));
    ASSERT_TRUE(checker.isAvailable());
    const QString text = QStringLiteral("hello wrold, quick brwn fox 42abc");
    EXPECT_EQ(checker.misspellings(text), (QList<TextRange>{{6, 5}, {19, 4}}));

    EditorViewController editor;
    editor.spellChecker = &checker;
    editor.view();
    editor.setText(text);
    EXPECT_TRUE(editor.textView()->markedMisspellings().isEmpty());
    editor.setSpellChecking(true);
    EXPECT_EQ(editor.textView()->markedMisspellings(), (QList<TextRange>{{6, 5}, {19, 4}}));
    editor.setSpellChecking(false);
    EXPECT_TRUE(editor.textView()->markedMisspellings().isEmpty());
}

}  // namespace
}  // namespace qv::notesapp
