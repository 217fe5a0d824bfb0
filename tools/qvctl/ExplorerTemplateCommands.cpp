// qvctl explorer: folder templates, folder icons and quick actions.
//
//   qvctl explorer template set DIR CASE|none          records the template (keeping the sort); "attribute" or
//                                                      "fallback" by where the record went
//   qvctl explorer template sort DIR FIELD asc|desc    records the folder's sort (keeping the template), likewise
//   qvctl explorer template resolve DIR                {"origin", "sort", "template", "ownSort"}, or "none"
//   qvctl explorer template clear DIR                  removes the folder's record, then "done"
//   qvctl explorer template apply DIR CASE             "progress N" lines, then the report as JSON
//   qvctl explorer icon-choices                        one {"symbol", "tint", "titleKey"} line per choice
//   qvctl explorer quick-actions [--dir DIR]           one {"exec", "path", "title", "types"} line per action
//   qvctl explorer quick-action-command ACTION FILE... one JSON argument vector per run, program first
//
// The records go to the suite domain's fallback list where a folder cannot hold them. A failure prints
// {"error": errno name or number} and exits 1; bad input exits 2.

#include <cstring>

#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonObject>

#include "BadInput.h"
#include "Commands.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/FolderIconCatalog.h"
#include "ExplorerCore/FolderTemplateAttributes.h"
#include "ExplorerCore/FolderTemplateStore.h"
#include "ExplorerCore/QuickActions.h"
#include "FutureWait.h"
#include "QuorvelleCore/Bus/BusNotificationCenter.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SharedPreferences.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using namespace qv::explorer;

QJsonValue sortJson(const std::optional<ListingSortOrder>& sort)
{
    return sort ? sort->toJson() : QJsonValue();
}

int failed(const qv::SuiteError& error)
{
    const char* name = strerrorname_np(int(error.code));
    printJson(QJsonObject{{QStringLiteral("error"), name ? QString::fromLatin1(name) : QString::number(error.code)}});
    return 1;
}

struct ExplorerTemplateSession {
    std::shared_ptr<qv::SharedPreferences> preferences = qv::RerurSettings::sharedPreferences();
    std::shared_ptr<XattrFolderTemplateAttributes> attributes = std::make_shared<XattrFolderTemplateAttributes>();
    FolderTemplateStore store{attributes, preferences};

    ExplorerTemplateSession() { waitFor(store.loaded()); }
    void finish()
    {
        waitFor(store.settled());
        // The announcement must reach the bus before the process ends.
        qv::BusNotificationCenter::session()->sync();
    }
    /// Where the folder's record now lives.
    QString where(const QString& folder) const
    {
        const auto bytes = attributes->read(folder);
        return bytes && *bytes ? QStringLiteral("attribute") : QStringLiteral("fallback");
    }
};

int folderTemplate(const QStringList& args)
{
    const QString verb = args.value(0);
    if (args.size() < 2)
        return wrongLine();
    const QString folder = FilePath::normalize(QFileInfo(args[1]).absoluteFilePath());
    if (verb == u"set" && args.size() == 3) {
        std::optional<FolderTemplate> value;
        if (args[2] != u"none") {
            value = qv::enumFromString<FolderTemplate>(args[2]);
            if (!value)
                return wrongLine();
        }
        ExplorerTemplateSession session;
        if (auto done = session.store.set(value, folder); !done)
            return failed(done.error());
        session.finish();
        out(session.store.templateAt(folder) || session.store.sortAt(folder) ? session.where(folder)
                                                                             : QStringLiteral("removed"));
        return 0;
    }
    if (verb == u"sort" && args.size() == 4) {
        const auto field = qv::enumFromString<SortField>(args[2]);
        if (!field || (args[3] != u"asc" && args[3] != u"desc"))
            return wrongLine();
        ExplorerTemplateSession session;
        if (auto done = session.store.setSort(ListingSortOrder{*field, args[3] == u"asc"}, folder); !done)
            return failed(done.error());
        session.finish();
        out(session.where(folder));
        return 0;
    }
    if (verb == u"resolve" && args.size() == 2) {
        ExplorerTemplateSession session;
        const auto lookup = waitFor(session.store.lookup(folder));
        if (!lookup.resolved) {
            out(QStringLiteral("none"));
            return 0;
        }
        printJson(QJsonObject{{QStringLiteral("template"), qv::rawString(lookup.resolved->folderTemplate)},
                              {QStringLiteral("origin"), lookup.resolved->origin},
                              {QStringLiteral("sort"), sortJson(lookup.resolved->sort)},
                              {QStringLiteral("ownSort"), sortJson(lookup.ownSort)}});
        return 0;
    }
    if (verb == u"clear" && args.size() == 2) {
        ExplorerTemplateSession session;
        if (auto done = session.store.clear(folder); !done)
            return failed(done.error());
        session.finish();
        out(QStringLiteral("done"));
        return 0;
    }
    if (verb == u"apply" && args.size() == 3) {
        const auto value = qv::enumFromString<FolderTemplate>(args[2]);
        if (!value)
            return wrongLine();
        ExplorerTemplateSession session;
        auto fs = std::make_shared<DiskFileSystem>();
        auto job = session.store.apply(
            *value, folder, fs, [](int handled) { out(QStringLiteral("progress ") + QString::number(handled)); });
        const SubfolderApplyReport report = waitFor(job.future());
        session.finish();
        printJson(QJsonObject{{QStringLiteral("written"), report.written},
                              {QStringLiteral("fellBack"), report.fellBack},
                              {QStringLiteral("failed"), report.failed},
                              {QStringLiteral("cancelled"), report.cancelled}});
        return 0;
    }
    return wrongLine();
}

int iconChoices()
{
    for (const FolderIconChoice& choice : FolderIconCatalog::choices())
        printJson(QJsonObject{{QStringLiteral("symbol"), choice.symbol},
                              {QStringLiteral("tint"), qv::rawString(choice.tint)},
                              {QStringLiteral("titleKey"), choice.titleKey()}});
    return 0;
}

int quickActions(QStringList args)
{
    QString folder = QuickActions::directory();
    if (args.size() == 2 && args[0] == u"--dir")
        folder = args[1];
    else if (!args.isEmpty())
        return wrongLine();
    QuickActions actions;
    for (const QuickAction& action : actions.list(folder))
        printJson(QJsonObject{{QStringLiteral("path"), action.url},
                              {QStringLiteral("title"), action.title},
                              {QStringLiteral("types"), QJsonArray::fromStringList(action.sendFileTypes)},
                              {QStringLiteral("exec"), QJsonArray::fromStringList(action.exec)}});
    return 0;
}

int quickActionCommand(const QStringList& args)
{
    if (args.size() < 2)
        return wrongLine();
    const auto action = QuickActions::read(args[0]);
    if (!action) {
        err(QStringLiteral("qvctl explorer quick-action-command: not a quick action: ") + args[0]);
        return 1;
    }
    const auto runs = QuickActions::command(*action, args.mid(1));
    if (!runs) {
        err(QStringLiteral("qvctl explorer quick-action-command: the Exec line cannot run these files"));
        return 1;
    }
    for (const QuickActions::Run& run : *runs)
        printJson(QJsonArray::fromStringList(QStringList{run.program} + run.arguments));
    return 0;
}

const Verb kExplorerTemplateVerbs[] = {
    {"template",
     "set DIR CASE|none   \"attribute\" or \"fallback\" by where the record went\nsort DIR FIELD asc|desc "
     "  likewise, for the folder's sort\nresolve DIR   {\"origin\", \"sort\", \"template\", \"ownSort\"}, "
     "or \"none\"\nclear DIR   removes the folder's record, then \"done\"\napply DIR CASE   \"progress "
     "N\" lines, then the report as JSON",
     folderTemplate},
    {"icon-choices", "   one {\"symbol\", \"tint\", \"titleKey\"} line per choice",
     [](const QStringList& args) { return args.isEmpty() ? iconChoices() : wrongLine(); }},
    {"quick-actions", "[--dir DIR]   one {\"exec\", \"path\", \"title\", \"types\"} line per action",
     [](const QStringList& args) { return quickActions(args); }},
    {"quick-action-command", "ACTION FILE...   one JSON argument vector per run, program first", quickActionCommand},
};

}  // namespace

VerbTable explorerTemplateVerbs()
{
    return kExplorerTemplateVerbs;
}

}  // namespace qvctl
