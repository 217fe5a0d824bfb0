// qvctl explorer zoom, group, selection and section-index: view modes, grouping and the selection by index.
//
//   qvctl explorer zoom --from MODE (--scroll D,... | --magnify D,...)
//        one line per delta: the mode after it
//   qvctl explorer group DIR --by FIELD [--now SECONDS] [--locale L]
//        the folder listed through the disk gateway (everything shown, by name) and grouped, in the system's time
//        zone, SECONDS since 1970 (default: now): [{"id","title","names":[...]}]
//   qvctl explorer selection OP...
//        OP: click:I:none|shift|command, toggle:I, invert:N, all:N, marquee:A:B[:add], rect:I:COLUMNS:SIZES
//        (SIZES comma-separated; their sum is the count), remap:JSON ({"old": new, ...}); one line per step:
//        {"anchor": I|null, "extended": [...], "pinned": [...], "selected": [...]}
//   qvctl explorer section-index SIZES flat SECTION ITEM     the flat index, or none
//   qvctl explorer section-index SIZES pos FLAT              {"item","section"}, or none
// Bad arguments: a message and exit 2; a folder that cannot be listed: {"error": CASE} and exit 1.

#include <cmath>
#include <map>
#include <vector>

#include <QJsonArray>
#include <QJsonObject>

#include "BadInput.h"
#include "Commands.h"
#include "ExplorerCore/DirectoryListing.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/Grouping.h"
#include "ExplorerCore/SectionIndex.h"
#include "ExplorerCore/SelectionModel.h"
#include "ExplorerCore/ViewMode.h"
#include "ExplorerVerbs.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/L.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using namespace qv::explorer;

// Indices and counts beyond this are refused: a selection is a set of listed entries, and a listing of more
// would not fit in memory anyway.
constexpr qint64 indexLimit = 10'000'000;

std::optional<qint64> explorerViewBounded(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < -indexLimit || value > indexLimit)
        return std::nullopt;
    return value;
}

std::optional<std::vector<qint64>> boundedList(const QString& text)
{
    std::vector<qint64> values;
    if (text.isEmpty())
        return values;
    for (const QString& part : text.split(u',')) {
        const auto value = explorerViewBounded(part);
        if (!value)
            return std::nullopt;
        values.push_back(*value);
    }
    return values;
}

int zoom(QStringList args)
{
    const auto from = takeOptionValue(args, "--from");
    const auto scroll = takeOptionValue(args, "--scroll");
    const auto magnify = takeOptionValue(args, "--magnify");
    const auto start = from ? qv::enumFromString<ViewMode>(*from) : std::nullopt;
    if (!start || !args.isEmpty() || scroll.has_value() == magnify.has_value())
        return wrongLine();
    ViewMode mode = *start;
    double accumulator = 0;
    for (const QString& part : (scroll ? *scroll : *magnify).split(u',')) {
        // A gesture's delta is a few hundred at most; far beyond, and anything not finite, is no delta.
        const double delta = numberArgument(part, -1e6, 1e6, "delta");
        mode = scroll ? ViewModeZoom::fromScroll(delta, mode, accumulator)
                      : ViewModeZoom::fromMagnification(delta, mode, accumulator);
        out(qv::rawString(mode));
    }
    return 0;
}

int group(QStringList args)
{
    const auto by = takeOptionValue(args, "--by");
    const auto nowText = takeOptionValue(args, "--now");
    const auto localeName = takeOptionValue(args, "--locale");
    const auto field = by ? qv::enumFromString<GroupField>(*by) : std::nullopt;
    if (!field || args.size() != 1)
        return wrongLine();
    auto now = qv::WallClock::now();
    if (nowText) {
        bool ok = false;
        const double seconds = nowText->toDouble(&ok);
        // Years 0 to 9999 or so: the calendar arithmetic stays well inside its range.
        if (!ok || !std::isfinite(seconds) || std::abs(seconds) > 2.5e11)
            return wrongLine();
        now = qv::WallClock::time_point(std::chrono::milliseconds(qint64(seconds * 1000)));
    }
    const QLocale locale = localeName ? QLocale(*localeName) : QLocale();
    const DiskFileSystem fs;
    auto job = qv::runIo([&](std::stop_token stop) { return fs.contents(args[0], stop); });
    auto future = job.future();
    future.waitForFinished();
    const auto entries = future.result();
    if (!entries) {
        const auto* e = std::get_if<FileSystemError>(&entries.error());
        printJson(QJsonObject{{QStringLiteral("error"), e ? qv::rawString(*e) : QStringLiteral("cancelled")}});
        return 1;
    }
    const Grouping::Calendar calendar{QCalendar(), QTimeZone::systemTimeZone()};
    QJsonArray groups;
    for (const ItemGroup& g : Grouping::apply(*entries, *field, ListingSortOrder{}, now, locale, calendar, false)) {
        QJsonArray names;
        for (const FileEntry& e : g.entries)
            names.append(e.name);
        groups.append(QJsonObject{
            {QStringLiteral("id"), g.id}, {QStringLiteral("title"), g.title}, {QStringLiteral("names"), names}});
    }
    printJson(groups);
    return 0;
}

QJsonArray indexArray(const SelectionModel::Indices& indices)
{
    QJsonArray array;
    for (qint64 i : indices)
        array.append(i);
    return array;
}

bool step(SelectionModel& model, const QString& op)
{
    const QStringList parts = op.split(u':');
    const QString verb = parts.value(0);
    const auto at = [&](qsizetype i) { return explorerViewBounded(parts.value(i)); };
    if (verb == u"click" && parts.size() == 3) {
        const auto index = at(1);
        const auto modifier = qv::enumFromString<ClickModifier>(parts[2]);
        if (!index || !modifier)
            return false;
        model.click(*index, *modifier);
        return true;
    }
    if ((verb == u"toggle" || verb == u"invert" || verb == u"all") && parts.size() == 2) {
        const auto n = at(1);
        if (!n)
            return false;
        if (verb == u"toggle")
            model.toggleCheckbox(*n);
        else if (verb == u"invert")
            model.invert(*n);
        else
            model.selectAll(*n);
        return true;
    }
    if (verb == u"marquee" && (parts.size() == 3 || (parts.size() == 4 && parts[3] == u"add"))) {
        const auto a = at(1);
        const auto b = at(2);
        if (!a || !b)
            return false;
        model.marquee(*a, *b, parts.size() == 4);
        return true;
    }
    if (verb == u"rect" && parts.size() == 4) {
        const auto index = at(1);
        const auto columns = at(2);
        const auto sizes = boundedList(parts[3]);
        if (!index || !columns || !sizes)
            return false;
        qint64 count = 0;
        for (qint64 size : *sizes)
            count += std::max<qint64>(0, size);
        if (count > indexLimit)
            return false;
        model.extendRect(*index, *columns, *sizes, count);
        return true;
    }
    if (verb == u"remap") {
        const auto parsed = parseJson(op.mid(6));
        if (!parsed || !parsed->isObject())
            return false;
        std::map<qint64, qint64> map;
        const QJsonObject object = parsed->toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const auto from = explorerViewBounded(it.key());
            const double to = it.value().toDouble(std::nan(""));
            if (!from || !std::isfinite(to) || std::abs(to) > double(indexLimit) || to != std::floor(to))
                return false;
            map[*from] = qint64(to);
        }
        model.remap(map);
        return true;
    }
    return false;
}

int explorerViewSelection(const QStringList& ops)
{
    if (ops.isEmpty())
        return wrongLine();
    SelectionModel model;
    for (const QString& op : ops) {
        if (!step(model, op)) {
            err(QStringLiteral("bad selection step: %1").arg(op));
            return wrongLine();
        }
        printJson(QJsonObject{
            {QStringLiteral("selected"), indexArray(model.selected())},
            {QStringLiteral("pinned"), indexArray(model.pinned())},
            {QStringLiteral("extended"), indexArray(model.extended())},
            {QStringLiteral("anchor"), model.anchor() ? QJsonValue(*model.anchor()) : QJsonValue()},
        });
    }
    return 0;
}

int sectionIndex(const QStringList& args)
{
    const auto sizes = boundedList(args.value(0));
    if (!sizes || args.size() < 2)
        return wrongLine();
    const SectionIndex index(*sizes);
    if (args[1] == u"flat" && args.size() == 4) {
        const auto section = explorerViewBounded(args[2]);
        const auto item = explorerViewBounded(args[3]);
        if (!section || !item)
            return wrongLine();
        const auto flat = index.flatIndex(*section, *item);
        out(flat ? QString::number(*flat) : QStringLiteral("none"));
        return 0;
    }
    if (args[1] == u"pos" && args.size() == 3) {
        const auto flat = explorerViewBounded(args[2]);
        if (!flat)
            return wrongLine();
        const auto position = index.position(*flat);
        if (!position)
            out(QStringLiteral("none"));
        else
            printJson(
                QJsonObject{{QStringLiteral("section"), position->section}, {QStringLiteral("item"), position->item}});
        return 0;
    }
    return wrongLine();
}

const Verb kExplorerViewVerbs[] = {
    {"zoom", "--from MODE (--scroll D,... | --magnify D,...)   one line per delta: the mode after it",
     [](const QStringList& args) { return zoom(args); }},
    {"group", "DIR --by FIELD [--now SECONDS] [--locale L]   [{\"id\",\"title\",\"names\":[...]}]",
     [](const QStringList& args) { return group(args); }},
    {"selection",
     "OP...   OP: click:I:none|shift|command, toggle:I, invert:N, all:N, marquee:A:B[:add], "
     "rect:I:COLUMNS:SIZES, remap:JSON; one line per step",
     explorerViewSelection},
    {"section-index",
     "SIZES flat SECTION ITEM   the flat index, or none\nSIZES pos FLAT   {\"item\",\"section\"}, or none",
     sectionIndex},
};

}  // namespace

VerbTable explorerViewVerbs()
{
    return kExplorerViewVerbs;
}

}  // namespace qvctl
