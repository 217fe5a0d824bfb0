// The undo stack in qvctl explorer scenario, over the scenario's in-memory file system. One stack (limit 20) for
// the whole scenario; images are "turned" by a rotator that only records the turns. Calls, each printing
// {"call", "result"}:
//   push {"action": ACTION, "label", "isSlow"}   -> {"canUndo", "canRedo", "count"}
//   undo | redo                                 -> {"report": {"outcomes"} | null, "canUndo", "canRedo", "count",
//                                                  "turns": [{"path", "quarterTurns"}] asked of the rotator}
// ACTION is one object with one key: "moved": [{"from","to"}], "renamed": {"from","to"}, "created": path,
// "copied": [path], "trashed": [{"original","inTrash"}], "rotatedImages": {"paths", "quarterTurns"},
// "restored": [path] or "removedEmpty": {"path", "isDirectory"}. A bad action: a message and exit 2.

#include <mutex>

#include <QEventLoop>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonObject>

#include "Commands.h"
#include "ExplorerCore/FakeFileSystem.h"
#include "ExplorerCore/ImageRotator.h"
#include "ExplorerCore/UndoStack.h"

namespace qvctl {

namespace {

using namespace qv::explorer;

class RecordingRotator final : public ImageRotator {
public:
    qv::Expected<void, OperationError> rotate(const QString& path, int quarterTurns, std::stop_token) const override
    {
        std::lock_guard lock(m_mutex);
        m_turns.append(QJsonObject{{QStringLiteral("path"), path}, {QStringLiteral("quarterTurns"), quarterTurns}});
        return {};
    }
    QJsonArray takeTurns() const
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_turns, QJsonArray());
    }

private:
    mutable std::mutex m_mutex;
    mutable QJsonArray m_turns;
};

QStringList paths(const QJsonValue& value)
{
    QStringList list;
    for (const QJsonValue& v : value.toArray())
        list << v.toString();
    return list;
}

std::optional<UndoableAction> actionOf(const QJsonObject& json)
{
    if (json.size() != 1)
        return std::nullopt;
    const QString kind = json.begin().key();
    const QJsonValue v = json.begin().value();
    if (kind == u"moved") {
        undo::Moved moved;
        for (const QJsonValue& p : v.toArray())
            moved.pairs.append(undo::MovedPair{p[u"from"].toString(), p[u"to"].toString()});
        return moved;
    }
    if (kind == u"renamed")
        return undo::Renamed{v[u"from"].toString(), v[u"to"].toString()};
    if (kind == u"created")
        return undo::Created{v.toString()};
    if (kind == u"copied")
        return undo::Copied{paths(v)};
    if (kind == u"trashed") {
        undo::Trashed trashed;
        for (const QJsonValue& p : v.toArray())
            trashed.items.append(TrashedItem{p[u"original"].toString(), p[u"inTrash"].toString()});
        return trashed;
    }
    if (kind == u"rotatedImages")
        return undo::RotatedImages{paths(v[u"paths"]), int(std::clamp<qint64>(v[u"quarterTurns"].toInteger(), -1000, 1000))};
    if (kind == u"restored")
        return undo::Restored{paths(v)};
    if (kind == u"removedEmpty")
        return undo::RemovedEmpty{v[u"path"].toString(), v[u"isDirectory"].toBool()};
    return std::nullopt;
}

QJsonObject stateJson(const UndoStack& stack)
{
    return QJsonObject{{QStringLiteral("canUndo"), stack.canUndo()},
                       {QStringLiteral("canRedo"), stack.canRedo()},
                       {QStringLiteral("count"), double(stack.count())}};
}

std::optional<OperationReport> awaited(const QFuture<std::optional<OperationReport>>& future)
{
    QEventLoop loop;
    QFutureWatcher<std::optional<OperationReport>> watcher;
    QObject::connect(&watcher, &QFutureWatcher<std::optional<OperationReport>>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
    return future.result();
}

QJsonValue reportValue(const std::optional<OperationReport>& report)
{
    if (!report)
        return QJsonValue();
    QJsonArray outcomes;
    for (const ItemOutcome& o : report->outcomes)
        outcomes.append(QJsonObject{{QStringLiteral("source"), o.source},
                                    {QStringLiteral("destination"), o.destination ? QJsonValue(*o.destination) : QJsonValue()},
                                    {QStringLiteral("error"), o.error ? QJsonValue(qv::rawString(*o.error)) : QJsonValue()},
                                    {QStringLiteral("overwrote"), o.overwrote},
                                    {QStringLiteral("wasSkipped"), o.wasSkipped}});
    return QJsonObject{{QStringLiteral("outcomes"), outcomes}};
}

}  // namespace

std::optional<QJsonObject> undoScenarioCall(FakeFileSystem& fs, const QString& name, const QJsonObject& c,
                                            QString& problem)
{
    if (name != u"push" && name != u"undo" && name != u"redo")
        return std::nullopt;
    // One history for the whole scenario, over its file system, which outlives it.
    static const auto rotator = std::make_shared<RecordingRotator>();
    // Left to the end of the process: the run ends with the scenario.
    static UndoStack& stack = *new UndoStack(
        UndoStack::defaultLimit, std::shared_ptr<const FileSystemService>(&fs, [](const FileSystemService*) {}), rotator);
    const auto result = [](QJsonValue v) { return QJsonObject{{QStringLiteral("result"), v}}; };
    if (name == u"push") {
        const auto action = actionOf(c.value(u"action").toObject());
        if (!action) {
            problem = QStringLiteral("not an undoable action");
            return std::nullopt;
        }
        stack.push(UndoEntry{*action, c.value(u"isSlow").toBool(), c.value(u"label").toString()});
        return result(stateJson(stack));
    }
    const auto report = awaited(name == u"undo" ? stack.undo() : stack.redo());
    QJsonObject state = stateJson(stack);
    state.insert(QStringLiteral("report"), reportValue(report));
    state.insert(QStringLiteral("turns"), rotator->takeTurns());
    return result(state);
}

}  // namespace qvctl
