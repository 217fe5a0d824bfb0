// qvctl explorer recents, tree and tree-policy: the shared recent items, the navigation tree's model over the disk
// and the pure policies of the tree's controller.
//
//   qvctl explorer recents record-folder|record-file PATH   records PATH in the shared domain (after the store's
//                                                  load) and prints {"files": [...], "folders": [...]}
//   qvctl explorer recents list                    the stored lists, as above
//   qvctl explorer recents prune                   drops the entries that no longer exist on disk; the lists after
//   qvctl explorer tree roots [--machine NAME]     the roots over the disk and the shared domain: one JSON array of
//                                                  headers {"id","title","titleIsKey","section","children": [NODE]},
//                                                  NODE {"id","url","title","titleIsKey","isLeaf","isHidden"}
//   qvctl explorer tree children PATH              {"children": [NODE], "error": CASE or null} of one folder
//   qvctl explorer tree-policy JSON                one pure policy, {"policy": NAME, ...}, printing its answer:
//     expansionLimit {"collapsed","ids"} → number; folderDidMove {"collapsed","from","to"} → sorted ids;
//     idsToExpand {"defaults","known","expanded","policies": {id: CASE},"remembered": {id: bool}} → ids;
//     expandsOnChange {"collapsed","header","expansion"} → bool; closestRoot {"target","roots"} → root or null;
//     components {"path","root"} → names; plan {"watching","remoteMounts","resolve": {path: path}} →
//     {"folders","streamPaths"}; foldersToReread {"events": [{"path","mustRescan"}],"plan","excluding"} → paths.
// Bad arguments: a message and exit 2.

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include "BadInput.h"
#include "Commands.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/ExplorerSettings.h"
#include "ExplorerCore/PlatformPaths.h"
#include "ExplorerCore/RecentsStore.h"
#include "ExplorerCore/StandardFolderName.h"
#include "ExplorerCore/TreeExpansionPolicy.h"
#include "ExplorerCore/TreeFolderWatch.h"
#include "ExplorerCore/TreeModel.h"
#include "ExplorerCore/TreeReveal.h"
#include "ExplorerCore/TreeRootsReload.h"
#include "ExplorerVerbs.h"
#include "FutureWait.h"
#include "QuorvelleCore/Bus/BusNotificationCenter.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SharedPreferences.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using namespace qv::explorer;

QSet<QString> stringSet(const QJsonValue& value)
{
    const QStringList list = jsonStrings(value);
    return QSet<QString>(list.cbegin(), list.cend());
}

QJsonArray sortedArray(const QSet<QString>& set)
{
    QStringList list = set.values();
    list.sort();
    return QJsonArray::fromStringList(list);
}

void printRecents(const RecentsStore& store)
{
    printJson(QJsonObject{{QStringLiteral("files"), QJsonArray::fromStringList(store.files())},
                          {QStringLiteral("folders"), QJsonArray::fromStringList(store.folders())}});
}

int recents(const QStringList& args)
{
    const QString verb = args.value(0);
    const bool records = verb == u"record-folder" || verb == u"record-file";
    if (records ? args.size() != 2 || !args[1].startsWith(u'/') : args.size() != 1)
        return wrongLine();
    if (!records && verb != u"list" && verb != u"prune")
        return wrongLine();
    RecentsStore store(qv::RerurSettings::sharedPreferences());
    waitFor(store.settled());
    if (verb == u"record-folder")
        store.recordFolder(args[1]);
    else if (verb == u"record-file")
        store.recordFile(args[1]);
    else if (verb == u"prune")
        waitFor(store.prune(std::make_shared<const DiskFileSystem>(DiskFileSystem::Environment::system())));
    waitFor(store.settled());
    // The announcement must reach the bus before the process ends.
    qv::BusNotificationCenter::session()->sync();
    printRecents(store);
    return 0;
}

QJsonObject nodeJson(const TreeNode& node)
{
    return QJsonObject{{QStringLiteral("id"), node.id()},
                       {QStringLiteral("url"), node.url() ? QJsonValue(*node.url()) : QJsonValue()},
                       {QStringLiteral("title"), node.title()},
                       {QStringLiteral("titleIsKey"), node.titleIsKey()},
                       {QStringLiteral("isLeaf"), node.isLeaf()},
                       {QStringLiteral("isHidden"), node.isHidden()}};
}

QJsonArray nodesJson(const QList<TreeNode::Ptr>& nodes)
{
    QJsonArray array;
    for (const TreeNode::Ptr& node : nodes)
        array.append(nodeJson(*node));
    return array;
}

int tree(const QStringList& args)
{
    const QString verb = args.value(0);
    QStringList rest = args.mid(1);
    QString machine = QStringLiteral("This computer");
    if (verb == u"roots" && rest.size() == 2 && rest[0] == u"--machine")
        machine = rest[1];
    else if (!(verb == u"roots" && rest.isEmpty()) && !(verb == u"children" && rest.size() == 1))
        return wrongLine();
    auto fs = std::make_shared<const DiskFileSystem>(DiskFileSystem::Environment::system());
    auto preferences = qv::RerurSettings::sharedPreferences();
    RecentsStore recents(preferences);
    const auto desktop = StandardFolderName::currentDesktop();
    const auto trash = StandardFolderName::currentTrash();
    const auto movies = StandardFolderName::currentMovies();
    TreeModel model(
        fs, machine, preferences, &recents, ExplorerSettings::defaults(),
        [&](const QString& path) { return StandardFolderName::override(path, desktop, trash, movies); },
        PlatformPaths::system().trashFiles(), QDir::homePath());
    waitFor(recents.settled());
    waitFor(model.loaded());
    if (verb == u"roots") {
        const auto roots = model.roots();
        waitFor(roots);
        QJsonArray headers;
        for (const TreeNode::Ptr& header : roots.resultCount() ? roots.result() : QList<TreeNode::Ptr>()) {
            QJsonObject o = nodeJson(*header);
            o.insert(QStringLiteral("section"), qv::rawString(header->section()));
            o.insert(QStringLiteral("children"), nodesJson(header->children().value_or(QList<TreeNode::Ptr>())));
            headers.append(o);
        }
        printJson(headers);
        return 0;
    }
    auto node = std::make_shared<TreeNode>(rest[0], model.displayTitle(rest[0]), TreeSection::locations);
    waitFor(model.loadChildren(node));
    printJson(QJsonObject{
        {QStringLiteral("children"), nodesJson(node->children().value_or(QList<TreeNode::Ptr>()))},
        {QStringLiteral("error"), node->lastError() ? QJsonValue(qv::rawString(*node->lastError())) : QJsonValue()}});
    return 0;
}

std::optional<TreeFolderWatch::Plan> planOf(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    TreeFolderWatch::Plan plan;
    const QJsonObject folders = value.toObject().value(u"folders").toObject();
    for (auto it = folders.begin(); it != folders.end(); ++it)
        plan.folders.insert(it.key(), it.value().toString());
    plan.streamPaths = jsonStrings(value.toObject().value(u"streamPaths"));
    return plan;
}

QJsonObject planJson(const TreeFolderWatch::Plan& plan)
{
    QJsonObject folders;
    for (auto it = plan.folders.cbegin(); it != plan.folders.cend(); ++it)
        folders.insert(it.key(), it.value());
    return QJsonObject{{QStringLiteral("folders"), folders},
                       {QStringLiteral("streamPaths"), QJsonArray::fromStringList(plan.streamPaths)}};
}

int treePolicy(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    const auto parsed = parseJson(args[0]);
    if (!parsed || !parsed->isObject())
        return wrongLine();
    const QJsonObject o = parsed->toObject();
    const QString policy = o.value(u"policy").toString();
    const auto optionalString = [&](const char* key) {
        const QJsonValue v = o.value(QLatin1StringView(key));
        return v.isString() ? std::optional(v.toString()) : std::nullopt;
    };
    if (policy == u"expansionLimit") {
        TreeExpansionPolicy p{stringSet(o.value(u"collapsed"))};
        printJson(p.expansionLimit(jsonStrings(o.value(u"ids"))));
        return 0;
    }
    if (policy == u"folderDidMove") {
        TreeExpansionPolicy p{stringSet(o.value(u"collapsed"))};
        p.folderDidMove(o.value(u"from").toString(), o.value(u"to").toString());
        printJson(sortedArray(p.collapsed));
        return 0;
    }
    if (policy == u"idsToExpand") {
        QHash<QString, SectionExpansion> policies;
        const QJsonObject given = o.value(u"policies").toObject();
        for (auto it = given.begin(); it != given.end(); ++it) {
            const auto expansion = qv::enumFromString<SectionExpansion>(it.value().toString());
            if (!expansion)
                return wrongLine();
            policies.insert(it.key(), *expansion);
        }
        QHash<QString, bool> remembered;
        const QJsonObject states = o.value(u"remembered").toObject();
        for (auto it = states.begin(); it != states.end(); ++it)
            remembered.insert(it.key(), it.value().toBool());
        printJson(QJsonArray::fromStringList(
            TreeRootsReload::idsToExpand(jsonStrings(o.value(u"defaults")), stringSet(o.value(u"known")),
                                         stringSet(o.value(u"expanded")), policies, remembered)));
        return 0;
    }
    if (policy == u"expandsOnChange") {
        const auto expansion = qv::enumFromString<SectionExpansion>(o.value(u"expansion").toString());
        if (!expansion)
            return wrongLine();
        TreeExpansionPolicy p{stringSet(o.value(u"collapsed"))};
        printJson(TreeRootsReload::expandsOnChange(p, o.value(u"header").toString(), *expansion));
        return 0;
    }
    if (policy == u"closestRoot") {
        const auto root = TreeReveal::closestRoot(o.value(u"target").toString(), jsonStrings(o.value(u"roots")));
        printJson(root ? QJsonValue(*root) : QJsonValue());
        return 0;
    }
    if (policy == u"components") {
        printJson(QJsonArray::fromStringList(
            TreeReveal::components(o.value(u"path").toString(), o.value(u"root").toString())));
        return 0;
    }
    if (policy == u"plan") {
        const QJsonObject resolve = o.value(u"resolve").toObject();
        const auto plan = TreeFolderWatch::plan(jsonStrings(o.value(u"watching")),
                                                jsonStrings(o.value(u"remoteMounts")), [&](const QString& path) {
                                                    const QJsonValue to = resolve.value(path);
                                                    return to.isString() ? to.toString() : path;
                                                });
        printJson(planJson(plan));
        return 0;
    }
    if (policy == u"foldersToReread") {
        const auto plan = planOf(o.value(u"plan"));
        if (!plan)
            return wrongLine();
        QList<TreeFolderWatch::Event> events;
        for (const QJsonValue& e : o.value(u"events").toArray())
            events.append({e.toObject().value(u"path").toString(), e.toObject().value(u"mustRescan").toBool()});
        printJson(
            QJsonArray::fromStringList(TreeFolderWatch::foldersToReread(events, *plan, optionalString("excluding"))));
        return 0;
    }
    return wrongLine();
}

const Verb kExplorerTreeVerbs[] = {
    {"recents",
     "record-folder|record-file PATH   records PATH, then {\"files\": [...], \"folders\": [...]}\nlist   "
     "the stored lists\nprune   drops the entries gone from the disk; the lists after",
     recents},
    {"tree",
     "roots [--machine NAME]   the roots as one JSON array of headers\nchildren PATH   {\"children\": "
     "[NODE], \"error\": CASE or null}",
     tree},
    {"tree-policy",
     "JSON   one pure policy, {\"policy\": NAME, ...}, and its answer (policies: ExplorerTreeCommands.cpp)",
     treePolicy},
};

}  // namespace

VerbTable explorerTreeVerbs()
{
    return kExplorerTreeVerbs;
}

}  // namespace qvctl
