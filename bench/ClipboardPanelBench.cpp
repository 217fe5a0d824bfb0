// The history panel over 10^5 short texts: reload(items:) and one keystroke of the query, each against
// PanelFilter::apply alone over the same items (the floor: what the panel adds is its list model and view).
// Run by hand on a Release build: build/bench/ClipboardPanelBench (offscreen, no display needed).

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include "Clipboard/PanelFilter.h"
#include "ClipboardX11/ClipboardPanel.h"

namespace {

using namespace qv::clipboard;

const QDateTime kPanelNow = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

QList<ClipboardItem> history(int count)
{
    QList<ClipboardItem> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i)
        items.append(ClipboardItem(QUuid::createUuid(),
                                   payload::Text{QStringLiteral("entry %1 of the history, copied text").arg(i)},
                                   std::nullopt, std::nullopt, kPanelNow.addSecs(-i), false));
    return items;
}

ClipboardPanel::Environment quietEnvironment()
{
    ClipboardPanel::Environment env;
    env.beep = [] {};
    env.now = [] { return kPanelNow; };
    env.grabKeyboard = [](QWidget*) { return true; };
    env.releaseKeyboard = [](QWidget*) {};
    return env;
}

void Reload(benchmark::State& state)
{
    const QList<ClipboardItem> items = history(int(state.range(0)));
    ClipboardPanel panel(quietEnvironment());
    panel.show({100, 900}, std::nullopt);
    for (auto _ : state) {
        panel.reload(items);
        benchmark::DoNotOptimize(panel.listedItems().size());
    }
    panel.dismiss();
}
BENCHMARK(Reload)->Arg(100'000)->Unit(benchmark::kMillisecond);

// One more character in the query: "entry 4" narrows 10^5 rows to about a ninth, then back.
void Keystroke(benchmark::State& state)
{
    const QList<ClipboardItem> items = history(int(state.range(0)));
    ClipboardPanel panel(quietEnvironment());
    panel.reload(items);
    panel.show({100, 900}, std::nullopt);
    auto* field = panel.findChild<QLineEdit*>(QStringLiteral("clipboardPanel.query"));
    field->setText(QStringLiteral("entry "));
    bool typed = false;
    for (auto _ : state) {
        field->setText(typed ? QStringLiteral("entry ") : QStringLiteral("entry 4"));
        typed = !typed;
        benchmark::DoNotOptimize(panel.listedItems().size());
    }
    panel.dismiss();
}
BENCHMARK(Keystroke)->Arg(100'000)->Unit(benchmark::kMillisecond);

void FilterAlone(benchmark::State& state)
{
    const QList<ClipboardItem> items = history(int(state.range(0)));
    bool typed = false;
    for (auto _ : state) {
        const auto listed = PanelFilter::apply(items, typed ? QStringLiteral("entry ") : QStringLiteral("entry 4"));
        typed = !typed;
        benchmark::DoNotOptimize(listed.size());
    }
}
BENCHMARK(FilterAlone)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
