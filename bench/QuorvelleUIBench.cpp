// Painting a 30-cell thumbnail grid with one hovered cell, against drawing its 30 images alone.
// Run by hand on a Release build: build/bench/QuorvelleUIBench (offscreen, no display needed).

#include <memory>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "Goals.h"
#include "QuorvelleUI/ThumbnailCellLayout.h"
#include "QuorvelleUI/WindowThumbnailGrid.h"

namespace {

using namespace qv::ui;

constexpr int kCells = 30;

QImage thumbnail(int i)
{
    // Captured at the module's box size, as the capture layer hands them over.
    QImage image(188, 104, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromHsv((i * 37) % 360, 160, 200));
    return image;
}

QList<ThumbnailCell> cells()
{
    QList<ThumbnailCell> list;
    for (int i = 0; i < kCells; ++i) {
        ThumbnailCell c;
        c.handle = qv::windowkit::WindowHandle(quint32(i), 100, i);
        c.title = QStringLiteral("Document %1 — a long window title that is shortened").arg(i);
        c.appName = QStringLiteral("Editor");
        c.thumbnail = thumbnail(i);
        c.showsActions = true;
        list.append(c);
    }
    return list;
}

void GridPaint(benchmark::State& state)
{
    qv::bench::declare(state, "ImagesAlone");
    WindowThumbnailGrid grid;
    grid.setActions(
        {ThumbnailAction::maximize, ThumbnailAction::minimize, ThumbnailAction::close, ThumbnailAction::terminate});
    grid.setCells(cells());
    grid.resize(grid.sizeHint());
    const QPointF inside = grid.frameOfCell(7)->center();
    QMouseEvent move(QEvent::MouseMove, inside, inside, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&grid, &move);
    QImage target(grid.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        target.fill(Qt::white);
        grid.render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(GridPaint)->Unit(benchmark::kMicrosecond);

void ImagesAlone(benchmark::State& state)
{
    WindowThumbnailGrid grid;
    grid.setCells(cells());
    QList<QRectF> boxes;
    for (int i = 0; i < kCells; ++i)
        boxes.append(
            ThumbnailCellLayout::fitted(QSizeF(188, 104), ThumbnailCellLayout::compute(*grid.frameOfCell(i)).area));
    const QList<ThumbnailCell> list = grid.cells();
    QImage target(grid.sizeHint(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        target.fill(Qt::white);
        QPainter painter(&target);
        for (int i = 0; i < kCells; ++i)
            painter.drawImage(boxes[i], list[i].thumbnail);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(ImagesAlone)->Unit(benchmark::kMicrosecond);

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
