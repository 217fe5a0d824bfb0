// Typing into an editor tab, the whole way a key takes (the surface, the line index, the dirty mark, the
// status bar), into a 50 MB document and into a 1 KB one in the same run: typing must not cost the size of
// the document, so the two should be close. The caret stands at the start of the text, where every line after
// it moves, or at its end. Replacing every "fox" of a 50 MB document through the find bar (about 600,000 matches), to
// the edit applied: the longest wait of the window's thread during it is held to the window's bound, the work
// itself being the worker's. Runs under the offscreen platform; a Release build:
//   NotesAppBench --benchmark_min_time=1
#include <memory>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTest>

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

struct Editor {
    std::shared_ptr<notes::DraftStore> drafts =
        std::make_shared<notes::DraftStore>(std::make_shared<notes::InMemoryDraftStorage>(), 30, true);
    std::unique_ptr<TabController> tabs;
    NoteWindowController* tab = nullptr;

    explicit Editor(qsizetype bytes)
    {
        TabController::Services services;
        services.questions = NoteQuestions::windowModal();
        // The word count runs after a pause in typing, off the keystroke's path; the loop below never pauses.
        services.wordCountDelay = std::chrono::hours(1);
        tabs = std::make_unique<TabController>(drafts, notes::NotesSettings{}, RerurPreferences{}, notes::FindOptions{},
                                               std::move(services));
        notes::TextDocument document = notes::TextDocument::newDocument(QUuid::createUuid());
        document.text = sampleText(bytes);
        tab = tabs->makeController(std::move(document), NoteWindowController::Placement::makeNewWindow(),
                                   QUuid::createUuid(), std::nullopt);
        tab->window()->show();
        QCoreApplication::processEvents();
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
    qv::bench::declareGoals(state, {{"window_wait_ms", qv::bench::kWindowWaitMs}});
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
    qv::bench::PaintWaitMeter meter;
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
        view->undo();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["window_wait_ms"] = meter.longestMs();
}

}  // namespace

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

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
