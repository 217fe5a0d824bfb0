// The icon and list grid painting a 10,000-item folder to an offscreen image, in large icons with thumbnails and in
// list mode, each timed in the same iteration as a QListView in icon mode painting the same items with the same
// icons (peer_ms, x_peer); and the list mode's column layout of 100,000 items with the rectangle of one screen.
// Runs offscreen:
//   ExplorerGridBench --benchmark_min_time=1
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyle>

#include <benchmark/benchmark.h>

#include "ExplorerApp/ListGridLayout.h"
#include "ExplorerApp/ListGridView.h"
#include "ExplorerImageIO/FakeThumbnailGenerator.h"
#include "ExplorerImageIO/ThumbnailStore.h"
#include "SideBySide.h"

namespace {

using qv::explorer::FileEntry;
using qv::explorer::ViewMode;

constexpr int kGridItems = 10'000;
const QSize kGridViewSize(1000, 700);

QList<FileEntry> gridEntries()
{
    QList<FileEntry> entries;
    entries.reserve(kGridItems);
    for (int i = 0; i < kGridItems; ++i) {
        FileEntry entry;
        entry.name = QStringLiteral("Photo %1.png").arg(i, 5, 10, QChar(u'0'));
        entry.id = QStringLiteral("/bench/") + entry.name;
        entries.append(entry);
    }
    return entries;
}

struct GridSource final : qv::explorerapp::ListGridSource {
    QIcon icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    QString gridDisplayName(const FileEntry& entry) const override { return entry.name; }
    bool gridIsDimmed(const QString&) const override { return false; }
    QIcon gridIcon(const FileEntry&) const override { return icon; }
    bool gridKeyDown(const QKeyEvent&) override { return false; }
    bool gridIsEditActionEnabled(qv::explorerapp::ListEditAction) const override { return false; }
    QMenu* gridMenu(std::optional<qsizetype>) override { return nullptr; }
    std::optional<QString> gridDragItem(qsizetype) override { return std::nullopt; }
    bool gridIsDropTarget(qsizetype) const override { return false; }
    Qt::DropAction gridValidateDrop(const qv::explorerapp::DraggingInfo&, std::optional<qsizetype>, bool) override
    {
        return Qt::IgnoreAction;
    }
    bool gridAcceptDrop(const qv::explorerapp::DraggingInfo&, std::optional<qsizetype>, bool) override { return false; }
};

/// The same items in a QListView in icon mode (or list flow), with the same icon.
std::unique_ptr<QListView> peerView(const QList<FileEntry>& entries, const QIcon& icon, bool list)
{
    auto* model = new QStandardItemModel;
    for (const FileEntry& entry : entries)
        model->appendRow(new QStandardItem(icon, entry.name));
    auto view = std::make_unique<QListView>();
    model->setParent(view.get());
    view->setViewMode(list ? QListView::ListMode : QListView::IconMode);
    view->setFlow(list ? QListView::TopToBottom : QListView::LeftToRight);
    view->setWrapping(true);
    view->setUniformItemSizes(true);
    view->setIconSize(list ? QSize(16, 16) : QSize(64, 64));
    view->setGridSize(list ? QSize(180, 20) : QSize(136, 112));
    view->setModel(model);
    view->resize(kGridViewSize);
    view->show();
    return view;
}

void paintGrid(benchmark::State& state, ViewMode mode)
{
    const QList<FileEntry> entries = gridEntries();
    GridSource source;
    auto generator = std::make_shared<qv::explorer::FakeThumbnailGenerator>();
    generator->setImageSide(64);
    qv::explorer::ThumbnailStore store(generator, 20'000, qint64(1) << 30, 4);
    qv::explorerapp::ListGridView grid;
    grid.setSource(&source);
    grid.setMode(mode);
    grid.setIconStyle(mode == ViewMode::list ? qv::explorer::IconStyle::byType : qv::explorer::IconStyle::thumbnail);
    grid.setThumbnails(&store);
    grid.resize(kGridViewSize);
    grid.show();
    grid.apply({qv::explorer::ItemGroup{{}, {}, entries}}, false, {1, 2, 3});
    // The visible thumbnails arrive before timing: the paint, not the generator, is measured.
    for (int i = 0; i < 200 && store.count() < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    const auto peer = peerView(entries, source.icon, mode == ViewMode::list);
    QImage image(kGridViewSize, QImage::Format_ARGB32_Premultiplied);
    QImage peerImage(kGridViewSize, QImage::Format_ARGB32_Premultiplied);
    qv::bench::sideBySide(
        state,
        [&] {
            QPainter painter(&image);
            grid.render(&painter);
        },
        [&] {
            const auto start = qv::bench::Clock::now();
            QPainter painter(&peerImage);
            peer->render(&painter);
            return qv::bench::seconds(qv::bench::Clock::now() - start);
        });
    state.counters["thumbnails"] = double(store.count());
}

void BM_GridPaintLargeIconsWithThumbnails(benchmark::State& state)
{
    paintGrid(state, ViewMode::largeIcons);
}
BENCHMARK(BM_GridPaintLargeIconsWithThumbnails)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GridPaintList(benchmark::State& state)
{
    paintGrid(state, ViewMode::list);
}
BENCHMARK(BM_GridPaintList)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ListColumnLayout100k(benchmark::State& state)
{
    qv::explorerapp::ListColumnLayout layout;
    layout.itemSize = QSizeF(200, 20);
    layout.sectionInset = QMarginsF(8, 8, 8, 8);
    qsizetype shown = 0;
    for (auto _ : state) {
        layout.prepare({100'000}, QSizeF(kGridViewSize));
        shown = layout.elements(QRectF(QPointF(400'000, 0), QSizeF(kGridViewSize))).size();
        benchmark::DoNotOptimize(shown);
    }
    state.counters["shown"] = double(shown);
}
BENCHMARK(BM_ListColumnLayout100k)->Unit(benchmark::kMicrosecond);

}  // namespace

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
