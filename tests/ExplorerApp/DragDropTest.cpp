#include <memory>
#include <optional>

#include <QMimeData>
#include <QWidget>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Common/WaitUntil.h"
#include "ExplorerApp/DragSessionCache.h"
#include "ExplorerApp/DropLog.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/RecordingExplorerDialogs.h"
#include "ExplorerCore/ExplorerDragSource.h"
#include "ExplorerCore/FakeFileSystem.h"
#include "ExplorerCore/UndoStack.h"
#include "ManualRevealScheduler.h"

namespace {

using qv::explorer::DropEffect;
using qv::explorer::FakeFileSystem;
using qv::explorerapp::DraggingInfo;
using qv::explorerapp::DragOperations;
using qv::explorerapp::DragPasteboard;
using qv::explorerapp::DragSessionCache;
using qv::explorerapp::DropLog;
using qv::explorerapp::OperationRunner;
using qv::explorerapp::PendingOperations;

const QString kDropCategory = QStringLiteral("app.quorvelle.explorer.drop");

std::unique_ptr<QMimeData> dragOfUris(const QByteArray& uriList)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("text/uri-list"), uriList);
    return data;
}

std::shared_ptr<FakeFileSystem> dragVolumes()
{
    auto fs = std::make_shared<FakeFileSystem>();
    for (const char* folder : {"/v1", "/v1/a", "/v1/a/sub", "/v1/b", "/v1/dest", "/v2", "/v2/dest"})
        fs->add(QString::fromUtf8(folder), true);
    fs->add(QStringLiteral("/v1/f"), false, 1);
    fs->setVolume(QStringLiteral("one"), QStringLiteral("/v1"));
    fs->setVolume(QStringLiteral("two"), QStringLiteral("/v2"));
    return fs;
}

TEST(DropLog, DescribesMasks)
{
    struct Case {
        DragOperations operations;
        const char* text;
    };
    const Case cases[] = {
        {{}, "[]"},
        {{DragOperations::copy, DragOperations::move}, "copy+move"},
        {{DragOperations::delete_, DragOperations::generic, DragOperations::link, DragOperations::move,
          DragOperations::copy},
         "copy+move+link+generic+delete"},
        {DragOperations(quint32(1u << 20)), "[]"},  // bits without a name are not named
    };
    for (const auto& c : cases)
        EXPECT_EQ(DropLog::describe(c.operations), QString::fromUtf8(c.text));
}

// One "validar" line per unchanged validation of a drag; a new one when the answer changes or a new drag starts.
TEST(DropLog, ValidationsLogOncePerChange)
{
    DropLog::resetValidation();
    const qv::test::LogCapture log;
    const DragOperations offered{DragOperations::copy, DragOperations::move};
    const DragOperations move{DragOperations::move};
    const DragOperations copy{DragOperations::copy};
    DropLog::validated(QStringLiteral("lista"), 7, 2, DropEffect::move, offered, move);
    DropLog::validated(QStringLiteral("lista"), 7, 2, DropEffect::move, offered, move);
    DropLog::validated(QStringLiteral("lista"), 7, 2, DropEffect::copy, offered, copy);
    DropLog::validated(QStringLiteral("lista"), 8, 2, DropEffect::copy, offered, copy);
    DropLog::validated(QStringLiteral("árvore"), 8, 0, std::nullopt, {}, {});
    EXPECT_EQ(log.messages(kDropCategory),
              (QStringList{
                  QStringLiteral("validar lista: 2 item(ns), efeito=move, máscara=copy+move, resposta=move"),
                  QStringLiteral("validar lista: 2 item(ns), efeito=copy, máscara=copy+move, resposta=copy"),
                  QStringLiteral("validar lista: 2 item(ns), efeito=copy, máscara=copy+move, resposta=copy"),
                  QStringLiteral("validar árvore: 0 item(ns), efeito=nenhum, máscara=[], resposta=[]"),
              }));
    DropLog::accepted(QStringLiteral("lista"), 3, false, QStringLiteral("destino inválido"));
    EXPECT_EQ(log.messages(kDropCategory).last(),
              QStringLiteral("soltar lista: 3 item(ns), aceito=false destino inválido"));
}

// The drag's paths: local files only, each once, read once per drag; bad lists read as nothing and never crash.
TEST(DragPasteboard, ReadsLocalFilesOnce)
{
    struct Case {
        const char* name;
        QByteArray uriList;
        QStringList paths;
    };
    const Case cases[] = {
        {"same file twice",
         "file:///tmp/a\r\nfile://localhost/tmp/a\r\nfile:///tmp/b%0Ac\r\n",
         {QStringLiteral("/tmp/a"), QStringLiteral("/tmp/b\nc")}},
        {"another machine's file and a web address", "file://elsewhere/x\nhttps://example.org/y\n", {}},
        {"garbage bytes", QByteArray("\xff\xfe\x00 not a url", 14), {}},
        {"comments only", "# nothing\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qv::test::LogCapture log;
        auto data = dragOfUris(c.uriList);
        EXPECT_EQ(DragPasteboard::urls(data.get()), c.paths);
        EXPECT_EQ(DragPasteboard::hasFiles(data.get()), !c.paths.isEmpty());
        EXPECT_EQ(
            log.messages(kDropCategory),
            QStringList{QStringLiteral("pasteboard: %1 URL(s), 0 de referência resolvida(s)").arg(c.paths.size())});
    }

    const qv::test::LogCapture log;
    DragSessionCache cache(dragVolumes());
    auto data = dragOfUris("file:///v1/f\n");
    const DraggingInfo first{DragSessionCache::nextDragSequence(), data.get(), {}};
    EXPECT_EQ(cache.urls(first), QStringList{QStringLiteral("/v1/f")});
    EXPECT_EQ(cache.urls(first), QStringList{QStringLiteral("/v1/f")});
    EXPECT_EQ(log.messages(kDropCategory).size(), 1);
    const DraggingInfo second{DragSessionCache::nextDragSequence(), data.get(), {}};
    cache.urls(second);
    EXPECT_EQ(log.messages(kDropCategory).size(), 2);
}

TEST(DragSessionCache, LooksVolumesUpOnceAndDropsLateAnswers)
{
    DragSessionCache cache(dragVolumes());
    int kept = 0;
    int dropped = 0;
    QObject::connect(&cache, &DragSessionCache::lookupFinished,
                     [&](const QString&, bool k) { ++(k ? kept : dropped); });

    // One URL: none at once, one lookup however often asked, then the answer.
    EXPECT_EQ(cache.identifier(QStringLiteral("/v1/dest")), std::nullopt);
    EXPECT_EQ(cache.identifier(QStringLiteral("/v1/dest")), std::nullopt);
    EXPECT_EQ(cache.lookupsStarted(), 1);
    ASSERT_TRUE(qv::test::waitUntil([&] { return kept == 1; }));
    EXPECT_EQ(cache.identifier(QStringLiteral("/v1/dest")), QStringLiteral("one"));

    // Three items of one volume: none three times, one lookup each, then the volume.
    const QStringList items{QStringLiteral("/v1/a"), QStringLiteral("/v1/b"), QStringLiteral("/v1/f")};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cache.sharedIdentifier(items), std::nullopt);
        ASSERT_TRUE(qv::test::waitUntil([&] { return kept == 2 + i; }));
    }
    EXPECT_EQ(cache.lookupsStarted(), 4);
    EXPECT_EQ(cache.sharedIdentifier(items), QStringLiteral("one"));
    EXPECT_EQ(cache.sharedIdentifier({QStringLiteral("/v1/a"), QStringLiteral("/v1/dest")}), QStringLiteral("one"));

    // A lookup that outlives its drag is dropped; the next drag looks again.
    EXPECT_EQ(cache.identifier(QStringLiteral("/v2/dest")), std::nullopt);
    cache.clear();
    ASSERT_TRUE(qv::test::waitUntil([&] { return dropped == 1; }));
    EXPECT_EQ(cache.identifier(QStringLiteral("/v2/dest")), std::nullopt);
    EXPECT_EQ(cache.lookupsStarted(), 6);
    ASSERT_TRUE(qv::test::waitUntil([&] { return kept == 5; }));
    EXPECT_EQ(cache.identifier(QStringLiteral("/v2/dest")), QStringLiteral("two"));
    EXPECT_EQ(cache.sharedIdentifier({QStringLiteral("/v1/dest"), QStringLiteral("/v2/dest")}), std::nullopt);
}

// The runner's drop over the volumes: the rules, the allowed operations and Control; refusals beep and log
// "recusado".
TEST(OperationRunnerDrop, DecidesLogsAndBeeps)
{
    struct Case {
        const char* name;
        QStringList sources;
        QString folder;
        bool control;
        DragOperations allowed;
        QString line;
        bool beeps;
    };
    const DragOperations copyMove{DragOperations::copy, DragOperations::move};
    const DragOperations local{DragOperations::copy, DragOperations::move, DragOperations::link};
    const DragOperations copyOnly{DragOperations::copy};
    const DragOperations none;
    const QString a = QStringLiteral("/v1/a");
    const Case cases[] = {
        {"within a volume: move",
         {a},
         QStringLiteral("/v1/dest"),
         false,
         local,
         QStringLiteral("executor: 1 item(ns), efeito=move, modo=cut, máscara=copy+move+link, ⌥=false"),
         false},
        {"within, copy-only source",
         {a},
         QStringLiteral("/v1/dest"),
         false,
         copyOnly,
         QStringLiteral("executor: 1 item(ns), efeito=move, modo=copy, máscara=copy, ⌥=false"),
         false},
        {"within, nothing allowed",
         {a},
         QStringLiteral("/v1/dest"),
         false,
         none,
         QStringLiteral("executor: 1 item(ns), efeito=move, modo=recusado, máscara=[], ⌥=false"),
         true},
        {"within, Control: copy",
         {a},
         QStringLiteral("/v1/dest"),
         true,
         copyMove,
         QStringLiteral("executor: 1 item(ns), efeito=copy, modo=copy, máscara=copy+move, ⌥=true"),
         false},
        {"across volumes: copy",
         {a},
         QStringLiteral("/v2/dest"),
         false,
         copyMove,
         QStringLiteral("executor: 1 item(ns), efeito=copy, modo=copy, máscara=copy+move, ⌥=false"),
         false},
        {"across, Control: move",
         {a},
         QStringLiteral("/v2/dest"),
         true,
         copyMove,
         QStringLiteral("executor: 1 item(ns), efeito=move, modo=cut, máscara=copy+move, ⌥=true"),
         false},
        {"across, Control, copy-only",
         {a},
         QStringLiteral("/v2/dest"),
         true,
         copyOnly,
         QStringLiteral("executor: 1 item(ns), efeito=move, modo=copy, máscara=copy, ⌥=true"),
         false},
        {"onto itself",
         {a},
         a,
         false,
         copyMove,
         QStringLiteral("executor: 1 item(ns), efeito=none, modo=recusado, máscara=copy+move, ⌥=false"),
         true},
        {"onto its parent",
         {a, QStringLiteral("/v1/b")},
         QStringLiteral("/v1"),
         false,
         copyMove,
         QStringLiteral("executor: 2 item(ns), efeito=none, modo=recusado, máscara=copy+move, ⌥=false"),
         true},
        {"into its subfolder",
         {a},
         QStringLiteral("/v1/a/sub"),
         true,
         copyMove,
         QStringLiteral("executor: 1 item(ns), efeito=none, modo=recusado, máscara=copy+move, ⌥=true"),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qv::test::LogCapture log;
        auto fs = dragVolumes();
        QWidget owner;
        auto* undo = new qv::explorer::UndoStack(qv::explorer::UndoStack::defaultLimit, fs, {}, &owner);
        qv::explorerapp::test::ManualRevealScheduler manual;
        int beeps = 0;
        OperationRunner runner({fs,
                                undo,
                                std::make_shared<qv::explorerapp::RecordingExplorerDialogs>(),
                                manual.clock.function(),
                                manual.scheduler(),
                                [&] { ++beeps; },
                                {}});
        runner.drop(c.sources, c.folder, c.control, c.allowed);
        ASSERT_TRUE(qv::test::waitUntil([&] { return PendingOperations::count() == 0; }));
        EXPECT_EQ(log.messages(kDropCategory), QStringList{c.line});
        EXPECT_EQ(beeps, c.beeps ? 1 : 0);
        if (!c.beeps) {
            const QString arrived = c.folder + QStringLiteral("/a");
            EXPECT_TRUE(fs->entry(arrived, {}).has_value());
            EXPECT_EQ(fs->entry(a, {}).has_value(), c.line.contains(QStringLiteral("modo=copy")));
        }
    }
}

// Qt's actions and the explorer's own drag source in the log's bits: generic travels as Qt's link.
TEST(DragOperations, QtActionsAndTheExplorersSource)
{
    using Ops = qv::explorer::FavoritesDrop::Operations;
    EXPECT_EQ(DragOperations::fromQt(Qt::CopyAction | Qt::MoveAction),
              (DragOperations{DragOperations::copy, DragOperations::move}));
    EXPECT_EQ(DragOperations::fromQt(Qt::LinkAction), DragOperations{DragOperations::link});
    EXPECT_EQ(DragOperations::fromSource(qv::explorer::ExplorerDragSource::local).toQt(),
              Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    EXPECT_EQ(DragOperations::fromSource(Ops{Ops::generic}), DragOperations{DragOperations::link});
    EXPECT_EQ(DragOperations{DragOperations::generic}.toQt(), Qt::DropActions(Qt::LinkAction));
}

}  // namespace
