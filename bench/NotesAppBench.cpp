// Typing into an editor tab, the whole way a key takes (the surface, the line index, the dirty mark, the
// status bar), into a 50 MB document and into a 1 KB one in the same run: typing must not cost the size of
// the document, so the two should be close. The caret stands at the start of the text, where every line after
// it moves, or at its end. Replacing every "fox" of a 50 MB document through the find bar (about 600,000 matches), to
// the edit applied: the longest wait of the window's thread during it is held to the window's bound, the work
// itself being the worker's; its undo and its redo, each to the text whole again and its edit taken, to the same
// bound. Find next from the start of a 50 MB document to its only match at the very end, the
// autosave of a 50 MB document written through to its file after one key, and a freshly opened 50 MB document wrapped
// to the end of the surface's idle work (its making included): each to its end, the longest wait of the window's thread
// held to the bound, with the processor time the thread used inside that wait and the most it used inside one, and the
// share of the lines needing wrapping that the surface wrapped. The caret keys in a fresh 50 MB wrapped text, held to
// the same bound. The autosave of an untitled text just under the draft limit, to its draft written, held to it too.
// Runs under the offscreen platform; a Release build:
//   NotesAppBench --benchmark_min_time=1
#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "Goals.h"
#include "NotesApp/EditorViewController.h"
#include "NotesApp/FindReplaceController.h"
#include "NotesApp/NoteQuestions.h"
#include "NotesApp/NoteWindowController.h"
#include "NotesApp/NotesTextView.h"
#include "NotesApp/TabController.h"
#include "NotesCore/DraftStore.h"
#include "NotesCore/InMemoryDraftStorage.h"
#include "NotesCore/TextDocument.h"
#include "PaintWaitMeter.h"
#include "QuorvelleCoreUI/TabbedWindow.h"

namespace {

using namespace qv;
using namespace qv::notesapp;

constexpr int kKeys = 200;

// Lines of about 70 characters with some non-ASCII words, as a long prose or log file has.
QString sampleText(qsizetype bytes)
{
    static const char16_t* const words[] = {u"the", u"quick", u"brown", u"fox",    u"jumps", u"over", u"lazy",
                                            u"dog", u"café",  u"naïve", u"résumé", u"€",     u"line", u"日本語"};
    QString text;
    text.reserve(bytes);
    qsizetype utf8 = 0;
    int column = 0;
    for (unsigned i = 1; utf8 < bytes; i = i * 1103515245u + 12345u) {
        const QString word = QString::fromUtf16(words[(i >> 16) % std::size(words)]);
        text += word;
        utf8 += word.toUtf8().size() + 1;
        column += int(word.size()) + 1;
        text += column > 70 ? u'\n' : u' ';
        if (column > 70)
            column = 0;
    }
    return text;
}

// Turns the event loop until `done` holds, each turn waiting for an event (the meter's timer gives one a millisecond).
template <class Done>
bool turnUntil(Done&& done, int timeoutMs = 600'000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

struct Editor {
    std::shared_ptr<notes::DraftStore> drafts;
    std::unique_ptr<TabController> tabs;
    NoteWindowController* tab = nullptr;
    /// How long the window's thread took to make the tab and show it, the text in it.
    double openMs = 0;

    explicit Editor(qsizetype bytes, const QString& suffix = {}, const QString& path = {},
                    std::shared_ptr<notes::DraftStorage> storage = std::make_shared<notes::InMemoryDraftStorage>(),
                    const std::function<void()>& opening = {})
        : drafts(std::make_shared<notes::DraftStore>(std::move(storage), 30, true))
    {
        TabController::Services services;
        services.questions = NoteQuestions::windowModal();
        // The word count runs after a pause in typing, off the keystroke's path; the loop below never pauses.
        services.wordCountDelay = std::chrono::hours(1);
        tabs = std::make_unique<TabController>(drafts, notes::NotesSettings{}, RerurPreferences{}, notes::FindOptions{},
                                               std::move(services));
        notes::TextDocument document = notes::TextDocument::newDocument(QUuid::createUuid());
        document.text = sampleText(bytes) + suffix;
        if (!path.isEmpty()) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(document.text.toUtf8());
            document.fileURL = path;
            document.writesThrough = true;
        }
        if (opening)
            opening();
        QElapsedTimer clock;
        clock.start();
        tab = tabs->makeController(std::move(document), NoteWindowController::Placement::makeNewWindow(),
                                   QUuid::createUuid(), std::nullopt);
        tab->window()->show();
        QCoreApplication::processEvents();
        openMs = double(clock.nsecsElapsed()) / 1e6;
    }
};

void typeKeys(benchmark::State& state)
{
    if (state.range(0) != 1024)
        qv::bench::declare(state, "Typing200Keys/bytes:1024/atEnd:" + std::to_string(state.range(1)));
    Editor editor(state.range(0));
    NotesTextView* view = editor.tab->editor()->textView();
    const qsizetype caret = state.range(1) == 0 ? 0 : view->utf16Length();
    view->setSelectedRange({caret, 0});
    view->setFocus();
    for (auto _ : state) {
        for (int i = 0; i < kKeys; ++i) {
            QTest::keyClick(view, Qt::Key(Qt::Key_A + i % 26));
            // The end of the edit and the status refresh come from the event loop, as they do for a user.
            QCoreApplication::processEvents();
        }
        state.PauseTiming();
        view->undo();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["keys"] = kKeys;
}

void replaceAll(benchmark::State& state)
{
    qv::bench::declareGoals(state, {{"window_wait_ms", qv::bench::kWindowWaitMs},
                                    {"undo_wait_ms", qv::bench::kWindowWaitMs},
                                    {"redo_wait_ms", qv::bench::kWindowWaitMs}});
    Editor editor(state.range(0));
    NotesTextView* view = editor.tab->editor()->textView();
    auto* bar = editor.tab->window()->findChild<FindReplaceController*>(QStringLiteral("notesFindBar"));
    if (!bar) {
        state.SkipWithError("the window has no find bar");
        return;
    }
    bar->showReplace();
    bar->setQuery(QStringLiteral("fox"));
    bar->setReplacement(QStringLiteral("wolf"));
    QCoreApplication::processEvents();
    const qsizetype before = view->utf16Length();
    using qv::bench::PaintWaitMeter;
    PaintWaitMeter meter;
    PaintWaitMeter undoMeter;
    PaintWaitMeter redoMeter;
    for (auto _ : state) {
        QEventLoop finished;
        const auto connection = QObject::connect(bar, &FindReplaceController::replaceAllFinished, &finished,
                                                 &QEventLoop::quit, Qt::QueuedConnection);
        meter.start();
        bar->replaceAll();
        finished.exec();
        meter.stop();
        QObject::disconnect(connection);
        state.PauseTiming();
        if (view->utf16Length() == before) {
            state.SkipWithError("nothing was replaced");
            return;
        }
        // The undo and the redo of the whole replacement, each until the text is whole again and the turn that takes
        // its edit (the line index's) has run.
        for (PaintWaitMeter* step : {&undoMeter, &redoMeter}) {
            step->start();
            step == &undoMeter ? view->undo() : view->redo();
            turnUntil([&] { return !view->isHeld(); });
            QCoreApplication::processEvents();
            step->stop();
        }
        view->undo();
        turnUntil([&] { return !view->isHeld(); });
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["window_wait_ms"] = meter.longestMs();
    state.counters["undo_wait_ms"] = undoMeter.longestMs();
    state.counters["redo_wait_ms"] = redoMeter.longestMs();
}

// Find next from the start of the text to its one match, at its very end.
void findNextToTheEnd(benchmark::State& state)
{
    qv::bench::declareGoals(state, {{"window_wait_ms", qv::bench::kWindowWaitMs}});
    const QString needle = QStringLiteral("zebra\u00E9");
    Editor editor(state.range(0), QStringLiteral(" ") + needle);
    NotesTextView* view = editor.tab->editor()->textView();
    auto* bar = editor.tab->window()->findChild<FindReplaceController*>(QStringLiteral("notesFindBar"));
    if (!bar) {
        state.SkipWithError("the window has no find bar");
        return;
    }
    bar->showFind();
    bar->setQuery(needle.toUpper());
    // The text arrives in parts over many turns; until it has all arrived its length is that of the part that has.
    if (!turnUntil([&] { return !view->isArriving(); })) {
        state.SkipWithError("the text did not arrive");
        return;
    }
    const qsizetype length = view->utf16Length();
    const notes::TextRange expected{length - needle.size(), needle.size()};
    qv::bench::PaintWaitMeter meter;
    for (auto _ : state) {
        state.PauseTiming();
        view->setSelectedRange({0, 0});
        QCoreApplication::processEvents();
        state.ResumeTiming();
        meter.start();
        bar->findNext();
        const bool found = turnUntil([&] { return view->selectedRange() == expected; });
        meter.stop();
        if (!found) {
            state.SkipWithError("the match was not selected");
            return;
        }
    }
    state.counters["window_wait_ms"] = meter.longestMs();
}

// Ctrl+End pressed as soon as a long wrapped document shows, before the surface has wrapped the lines out of view,
// to the caret at the end of the text.
void endOfTextAtOnce(benchmark::State& state)
{
    qv::bench::declareGoals(state, {{"window_wait_ms", qv::bench::kWindowWaitMs}});
    qv::bench::PaintWaitMeter meter;
    for (auto _ : state) {
        state.PauseTiming();
        Editor editor(state.range(0));
        NotesTextView* view = editor.tab->editor()->textView();
        view->setFocus();
        state.ResumeTiming();
        meter.start();
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        const bool atTheEnd = turnUntil([&] {
            const qsizetype end = view->utf16Length();
            return !view->isArriving() && view->selectedRange() == notes::TextRange{end, 0};
        });
        meter.stop();
        if (!atTheEnd) {
            state.SkipWithError("the caret did not reach the end of the text");
            return;
        }
        state.PauseTiming();
        editor.tabs.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["window_wait_ms"] = meter.longestMs();
}

// One key typed into a document written through to its file, then its autosave, to the file written.
void autosave(benchmark::State& state)
{
    qv::bench::declareGoals(state, {{"window_wait_ms", qv::bench::kWindowWaitMs}});
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("large.txt"));
    Editor editor(state.range(0), {}, path);
    NotesTextView* view = editor.tab->editor()->textView();
    qv::bench::PaintWaitMeter meter;
    qv::bench::PaintWaitMeter first;
    bool firstDone = false;
    for (auto _ : state) {
        state.PauseTiming();
        view->replaceCharacters({0, 0}, QStringLiteral("k"));
        QCoreApplication::processEvents();
        state.ResumeTiming();
        // The first autosave also tells once that a text this long has no draft: its notice is shown apart.
        qv::bench::PaintWaitMeter& measured = firstDone ? meter : first;
        measured.start();
        editor.tab->flushAutosave();
        const auto write = editor.tab->pendingWrite();
        const bool written = write && turnUntil([&] { return write->isFinished(); });
        measured.stop();
        firstDone = true;
        if (!written || (write->resultCount() > 0 && write->result())) {
            state.SkipWithError("the file was not written");
            return;
        }
    }
    state.counters["window_wait_ms"] = std::max(meter.longestMs(), first.longestMs());
    state.counters["first_wait_ms"] = first.longestMs();
    state.counters["later_wait_ms"] = meter.longestMs();
    state.counters["file_mb"] = double(QFile(path).size()) / 1e6;
}

// One key typed into an untitled text just under the draft limit, then its autosave, to its draft written: the draft's
// text is read off the editor without the window's thread waiting on the whole of it.
void autosaveDraft(benchmark::State& state)
{
    qv::bench::declareGoals(state, {{"window_wait_ms", qv::bench::kWindowWaitMs}});
    auto storage = std::make_shared<notes::InMemoryDraftStorage>();
    Editor editor(state.range(0), {}, {}, storage);
    NotesTextView* view = editor.tab->editor()->textView();
    if (view->utf16Length() >= notes::DraftStore::maxDraftLength) {
        state.SkipWithError("the text is over the draft limit");
        return;
    }
    const QUuid id = editor.tab->document().draftID;
    qv::bench::PaintWaitMeter meter;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString key(QChar(u'a' + round++ % 26));
        view->replaceCharacters({0, 0}, key);
        QCoreApplication::processEvents();
        storage->records.remove(id);
        state.ResumeTiming();
        meter.start();
        editor.tab->flushAutosave();
        const bool written = turnUntil([&] {
            const auto it = storage->records.constFind(id);
            return it != storage->records.constEnd() && it->text.startsWith(key);
        });
        meter.stop();
        if (!written) {
            state.SkipWithError("the draft was not written");
            return;
        }
    }
    state.counters["window_wait_ms"] = meter.longestMs();
    state.counters["text_mb"] = double(view->utf8Length()) / 1e6;
}

// The turns of the surface's idle work (the wrapping of the lines out of view), which runs from timers of the
// surface's platform layer: when the last one came.
class SurfaceIdleWatch final : public QObject {
public:
    SurfaceIdleWatch()
    {
        m_clock.start();
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~SurfaceIdleWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    int turns() const { return m_turns; }
    qint64 quietMs() const { return m_clock.elapsed() - m_last; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Timer && watched->parent() && watched->parent()->inherits("QsciScintillaQt")) {
            ++m_turns;
            m_last = m_clock.elapsed();
        }
        return false;
    }

private:
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    int m_turns = 0;
};

// The share of the lines that need more than one display line whose wrapping the surface has made, from lines spread
// evenly over the text (each laid out afresh to learn what it takes), and how many of those were sampled.
std::pair<double, int> wrappedShare(const NotesTextView& view)
{
    auto& surface = const_cast<NotesTextView&>(view);
    const long lines = surface.SendScintilla(NotesTextView::SCI_GETLINECOUNT);
    constexpr long kSamples = 2000;
    int needing = 0;
    int wrapped = 0;
    for (long i = 0; i < kSamples; ++i) {
        const long line = lines * i / kSamples;
        const long takes = surface.SendScintilla(NotesTextView::SCI_WRAPCOUNT, line);
        if (takes <= 1)
            continue;
        ++needing;
        const long shown = surface.SendScintilla(NotesTextView::SCI_VISIBLEFROMDOCLINE, line + 1)
                           - surface.SendScintilla(NotesTextView::SCI_VISIBLEFROMDOCLINE, line);
        wrapped += shown == takes ? 1 : 0;
    }
    return {needing > 0 ? double(wrapped) / needing : 0.0, needing};
}

// A wrapped document opened and shown, to the end of the surface's idle work: once the whole text has arrived and the
// work has been quiet for a while.
void openAndWrap(benchmark::State& state)
{
    qv::bench::declareGoals(state, {{"window_wait_ms", qv::bench::kWindowWaitMs}});
    qv::bench::PaintWaitMeter meter;
    int turns = 0;
    double openMs = 0;
    std::pair<double, int> share;
    for (auto _ : state) {
        SurfaceIdleWatch idle;
        // From the tab's making on: the opening is a turn of the window's thread too.
        Editor editor(state.range(0), {}, {}, std::make_shared<notes::InMemoryDraftStorage>(), [&] { meter.start(); });
        openMs = std::max(openMs, editor.openMs);
        const NotesTextView* view = editor.tab->editor()->textView();
        const bool settled = turnUntil([&] { return !view->isArriving() && idle.quietMs() > 1000; });
        meter.stop();
        turns = idle.turns();
        if (!settled) {
            state.SkipWithError("the text did not settle");
            return;
        }
        state.PauseTiming();
        share = wrappedShare(*view);
        editor.tabs.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["window_wait_ms"] = meter.longestMs();
    state.counters["longest_gap_cpu_ms"] = meter.longestGapCpuMs();
    state.counters["max_gap_cpu_ms"] = meter.mostGapCpuMs();
    state.counters["idle_turns"] = turns;
    state.counters["open_ms"] = openMs;
    state.counters["wrapped_share"] = share.first;
    state.counters["sampled_wrapping_lines"] = share.second;
}

// The caret keys in a freshly opened 50 MB document, wrapped only where it shows: to the end, a page up, a line up,
// along the line both ways, to its start, and to the start of the text, each to its end. The longest wait of the
// window's thread over them is held to the bound, and the share of the lines wrapped afterwards stays small.
void caretKeysInALongWrappedText(benchmark::State& state)
{
    qv::bench::declareGoals(state, {{"window_wait_ms", qv::bench::kWindowWaitMs}});
    qv::bench::PaintWaitMeter meter;
    Editor editor(state.range(0));
    NotesTextView* view = editor.tab->editor()->textView();
    view->setFocus();
    view->finishArriving();
    QCoreApplication::processEvents();
    const std::array<std::pair<Qt::Key, Qt::KeyboardModifiers>, 7> keys{{
        {Qt::Key_End, Qt::ControlModifier},
        {Qt::Key_PageUp, Qt::NoModifier},
        {Qt::Key_Up, Qt::NoModifier},
        {Qt::Key_Right, Qt::NoModifier},
        {Qt::Key_Left, Qt::NoModifier},
        {Qt::Key_Home, Qt::NoModifier},
        {Qt::Key_Home, Qt::ControlModifier},
    }};
    for (auto _ : state) {
        meter.start();
        for (const auto& [key, modifiers] : keys) {
            QTest::keyClick(view, key, modifiers);
            QCoreApplication::processEvents();
        }
        meter.stop();
        if (view->selectedRange() != notes::TextRange{0, 0}) {
            state.SkipWithError("the caret did not come back to the start");
            return;
        }
    }
    state.counters["window_wait_ms"] = meter.longestMs();
    state.counters["max_gap_cpu_ms"] = meter.mostGapCpuMs();
    state.counters["keys"] = double(keys.size());
    state.counters["wrapped_share"] = wrappedShare(*view).first;
}

}  // namespace

BENCHMARK(caretKeysInALongWrappedText)
    ->Name("CaretKeysInALongWrappedText")
    ->ArgNames({"bytes"})
    ->Arg(50 * 1000 * 1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(findNextToTheEnd)
    ->Name("FindNextToTheEnd")
    ->ArgNames({"bytes"})
    ->Arg(50 * 1000 * 1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(endOfTextAtOnce)
    ->Name("EndOfTextAtOnce")
    ->ArgNames({"bytes"})
    ->Arg(50 * 1000 * 1000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(autosave)
    ->Name("AutosaveWrittenThrough")
    ->ArgNames({"bytes"})
    ->Arg(50 * 1000 * 1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(autosaveDraft)
    ->Name("AutosaveDraft")
    ->ArgNames({"bytes"})
    ->Arg(8 * 1000 * 1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(openAndWrap)
    ->Name("OpenAndWrap")
    ->ArgNames({"bytes"})
    ->Arg(50 * 1000 * 1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(replaceAll)
    ->Name("ReplaceAllFromTheFindBar")
    ->ArgNames({"bytes"})
    ->Arg(50 * 1000 * 1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(typeKeys)
    ->Name("Typing200Keys")
    ->ArgNames({"bytes", "atEnd"})
    ->ArgsProduct({{1024, 50 * 1000 * 1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// With QV_TURN_TRACE set to a number of milliseconds, every event whose handling took longer is told on the error
// stream with what it went to and the processor time it took: the long turns of the window's thread, found without
// a profiler (a turn much longer than its processor time waited for the processor).
class TracingApplication final : public QApplication {
public:
    TracingApplication(int& argc, char** argv)
        : QApplication(argc, argv), m_thresholdMs(qEnvironmentVariableIntValue("QV_TURN_TRACE"))
    {
    }
    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_thresholdMs <= 0 || m_depth > 0)
            return QApplication::notify(receiver, event);
        const QString target =
            QString::fromLatin1(receiver->metaObject()->className()) + u'/'
            + (receiver->parent() ? QString::fromLatin1(receiver->parent()->metaObject()->className()) : QString());
        const int type = event->type();
        QElapsedTimer clock;
        clock.start();
        const double processorStart = threadProcessorMs();
        ++m_depth;
        const bool handled = QApplication::notify(receiver, event);
        --m_depth;
        if (clock.elapsed() >= m_thresholdMs)
            std::fprintf(stderr, "long turn: %lld ms (processor %.0f ms), event %d to %s\n", qint64(clock.elapsed()),
                         threadProcessorMs() - processorStart, type, qPrintable(target));
        return handled;
    }

private:
    static double threadProcessorMs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }

    int m_thresholdMs = 0;
    int m_depth = 0;
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TracingApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
