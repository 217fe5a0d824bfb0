// qvctl explorer: the command catalogue, the command context and the context menu.
//
//   qvctl explorer commands list                          one descriptor per line as JSON, in CommandID order
//   qvctl explorer commands bindings ID --primary control|command --twins RULE
//                                                         one binding per line: modifiers and key ("control+shift+Z")
//   qvctl explorer commands state|enabled|title ID CONTEXT_JSON
//                                                         "on"/"off", "true"/"false", or the menu title
//   qvctl explorer commands main-menu                     the main menu's tree as JSON
//   qvctl explorer context-menu JSON                      the context menu's commands as a JSON array
//   qvctl explorer command-bar fit METRICS_JSON WIDTH     the fit, its slots, the "more" menu and the host of
//                                                         every command, as one JSON object
//   qvctl explorer ribbon tabs [CONTEXT_JSON]             one tab per line: id, title key, visibility and body
//   qvctl explorer ribbon fit METRICS_JSON WIDTH [GROUPS] the presentations and slots of the groups (a comma list
//                                                         of group ids; default: the home tab's groups)
//
// CONTEXT_JSON holds any of the members of the command context by their names; a missing member takes the neutral
// value (no selection, a writable home folder, nothing else). "selection" is {"kind": none|files|folder|volume|
// mixed, "count", "includesVolume"}; "settings" an explorer settings record; "sort" {"field", "ascending"}.
// The context menu's JSON is {"target": {"kind": file|folder|volume|volumes|emptyArea|trash, "paths": [...]},
// "clipboardHasContent", "isFavorite", "types": [content classes], "canRestore", "isTrashFolder", "isPlainText",
// "isEjectable"}. METRICS_JSON is {"labeled": {ID: width}, "iconOnly": {...}, "separator", "spacing", "insets"} for
// the command bar and {"expanded": {GROUP: width}, "collapsed": {...}, "gap", "insets"} for the ribbon; every
// width is a finite number of at most 1e6 in size. Bad input: a message and exit 2.

#include <cmath>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include "BadInput.h"
#include "Commands.h"
#include "ExplorerCore/CommandBarLayout.h"
#include "ExplorerCore/CommandCatalog.h"
#include "ExplorerCore/ContextMenuModel.h"
#include "ExplorerCore/RibbonLayout.h"
#include "ExplorerVerbs.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using namespace qv::explorer;

QJsonObject descriptorJson(const CommandDescriptor& d)
{
    QJsonValue shortcut;
    if (d.shortcut)
        shortcut = QJsonObject{{QStringLiteral("key"), qv::displayName(d.shortcut->key)},
                               {QStringLiteral("primary"), d.shortcut->primary},
                               {QStringLiteral("shift"), d.shortcut->shift},
                               {QStringLiteral("option"), d.shortcut->option},
                               {QStringLiteral("command"), d.shortcut->command}};
    QJsonObject kind{{QStringLiteral("kind"), qv::rawString(d.kind.kind)}};
    if (d.kind.kind == CommandKind::Case::radio)
        kind.insert(QStringLiteral("group"), d.kind.radioGroup);
    return QJsonObject{{QStringLiteral("id"), qv::rawString(d.id)},
                       {QStringLiteral("titleKey"), d.titleKey},
                       {QStringLiteral("symbolName"), d.symbolName},
                       {QStringLiteral("shortcut"), shortcut},
                       {QStringLiteral("kind"), kind}};
}

QString bindingText(const CommandShortcut::Binding& b)
{
    QStringList parts;
    using M = qv::ModifierCombo;
    for (const auto& [modifier, name] : {std::pair{M::control, "control"}, std::pair{M::option, "option"},
                                         std::pair{M::shift, "shift"}, std::pair{M::command, "command"}})
        if (b.modifiers.contains(modifier))
            parts.append(QString::fromLatin1(name));
    parts.append(qv::displayName(b.key));
    return parts.join(u'+');
}

template <class E>
bool member(const QJsonObject& o, const char* name, E& target)
{
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isUndefined())
        return true;
    if (!v.isString())
        return false;
    const auto value = qv::enumFromString<E>(v.toString());
    if (!value)
        return false;
    target = *value;
    return true;
}

bool explorerCatalogFlag(const QJsonObject& o, const char* name, bool& target)
{
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isUndefined())
        return true;
    if (!v.isBool())
        return false;
    target = v.toBool();
    return true;
}

bool optionalText(const QJsonObject& o, const char* name, std::optional<QString>& target)
{
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isString())
        return false;
    target = v.toString();
    return true;
}

std::optional<SelectionKind::Value> selectionFromJson(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    const QString kind = o.value(u"kind").toString();
    const qint64 count = o.value(u"count").toInteger(1);
    if (count < 0 || count > (qint64(1) << 40))
        return std::nullopt;
    if (kind == u"none")
        return SelectionKind::None{};
    if (kind == u"files")
        return SelectionKind::Files{count};
    if (kind == u"folder")
        return SelectionKind::Folder{};
    if (kind == u"volume")
        return SelectionKind::Volume{};
    if (kind == u"mixed")
        return SelectionKind::Mixed{count, o.value(u"includesVolume").toBool()};
    return std::nullopt;
}

std::optional<QSet<ContentClass>> contentClasses(const QJsonValue& value)
{
    if (value.isUndefined())
        return QSet<ContentClass>();
    if (!value.isArray())
        return std::nullopt;
    QSet<ContentClass> out;
    for (const QJsonValue& item : value.toArray()) {
        const auto c = qv::enumFromString<ContentClass>(item.toString());
        if (!c)
            return std::nullopt;
        out.insert(*c);
    }
    return out;
}

std::optional<CommandContext> contextFromJson(const QString& text)
{
    const auto parsed = parseJson(text);
    if (!parsed || !parsed->isObject())
        return std::nullopt;
    const QJsonObject o = parsed->toObject();
    CommandContext c = CommandContext::neutral(QDir::homePath());
    if (o.contains(u"selection")) {
        const auto selection = selectionFromJson(o.value(u"selection"));
        if (!selection)
            return std::nullopt;
        c.selection = *selection;
    }
    if (o.contains(u"folder")) {
        if (!o.value(u"folder").isString())
            return std::nullopt;
        c.folder = o.value(u"folder").toString();
    }
    if (o.contains(u"itemCount")) {
        const double n = o.value(u"itemCount").toDouble(-1);
        if (!(n >= 0 && n < 1e12))
            return std::nullopt;
        c.itemCount = qint64(n);
    }
    if (o.contains(u"sort")) {
        const auto sort = ListingSortOrder::fromJson(o.value(u"sort"));
        if (!sort)
            return std::nullopt;
        c.sort = *sort;
    }
    if (o.contains(u"settings")) {
        const auto settings = ExplorerSettings::fromJson(o.value(u"settings"));
        if (!settings)
            return std::nullopt;
        c.settings = *settings;
    }
    if (o.contains(u"folderTemplate") && !o.value(u"folderTemplate").isNull()) {
        FolderTemplate t{};
        if (!member(o, "folderTemplate", t))
            return std::nullopt;
        c.folderTemplate = t;
    }
    const auto types = contentClasses(o.value(u"selectionTypes"));
    if (!types)
        return std::nullopt;
    c.selectionTypes = *types;
    const bool ok =
        explorerCatalogFlag(o, "isFolderWritable", c.isFolderWritable)
        && explorerCatalogFlag(o, "clipboardHasContent", c.clipboardHasContent)
        && explorerCatalogFlag(o, "isSearching", c.isSearching) && explorerCatalogFlag(o, "canGoBack", c.canGoBack)
        && explorerCatalogFlag(o, "canGoForward", c.canGoForward) && explorerCatalogFlag(o, "canGoUp", c.canGoUp)
        && explorerCatalogFlag(o, "canUndo", c.canUndo) && member(o, "viewMode", c.viewMode)
        && member(o, "groupField", c.groupField) && explorerCatalogFlag(o, "isFavorite", c.isFavorite)
        && explorerCatalogFlag(o, "canRestore", c.canRestore)
        && explorerCatalogFlag(o, "trashHasItems", c.trashHasItems)
        && explorerCatalogFlag(o, "isPickingFolder", c.isPickingFolder) && explorerCatalogFlag(o, "canRedo", c.canRedo)
        && optionalText(o, "undoLabelKey", c.undoLabelKey) && optionalText(o, "redoLabelKey", c.redoLabelKey)
        && explorerCatalogFlag(o, "isRenaming", c.isRenaming)
        && explorerCatalogFlag(o, "selectionIsPlainText", c.selectionIsPlainText)
        && optionalText(o, "ejectableVolume", c.ejectableVolume);
    if (!ok)
        return std::nullopt;
    return c;
}

QJsonValue nodeJson(const CommandNode& node)
{
    if (node.isSeparator())
        return QStringLiteral("-");
    if (node.isCommand())
        return qv::rawString(node.id);
    QJsonArray children;
    for (const CommandNode& child : node.children)
        children.append(nodeJson(child));
    return QJsonObject{{QStringLiteral("menu"), qv::rawString(node.id)}, {QStringLiteral("children"), children}};
}

QJsonArray nodesJson(const QList<CommandNode>& nodes)
{
    QJsonArray out;
    for (const CommandNode& node : nodes)
        out.append(nodeJson(node));
    return out;
}

int commands(const QStringList& args)
{
    const QString verb = args.value(0);
    if (verb == u"list" && args.size() == 1) {
        for (const CommandID id : qv::allCases<CommandID>())
            printJson(descriptorJson(CommandCatalog::descriptor(id)));
        return 0;
    }
    if (verb == u"main-menu" && args.size() == 1) {
        printJson(nodesJson(CommandCatalog::mainMenu(CommandContext::neutral(QDir::homePath()))));
        return 0;
    }
    const auto id = qv::enumFromString<CommandID>(args.value(1));
    if (!id)
        return wrongLine();
    if (verb == u"bindings" && args.size() == 6 && args[2] == u"--primary" && args[4] == u"--twins") {
        qv::ShortcutPolicy policy;
        if (args[3] == u"command")
            policy.primary = qv::ModifierCombo::command;
        else if (args[3] != u"control")
            return wrongLine();
        const auto twins = qv::enumFromString<qv::TwinRule>(args[5]);
        if (!twins)
            return wrongLine();
        policy.twins = *twins;
        for (const auto& binding : CommandCatalog::bindings(*id, policy))
            out(bindingText(binding));
        return 0;
    }
    if ((verb == u"state" || verb == u"enabled" || verb == u"title") && args.size() == 3) {
        const auto context = contextFromJson(args[2]);
        if (!context)
            return wrongLine();
        if (verb == u"state")
            out(qv::rawString(CommandCatalog::state(*id, *context)));
        else if (verb == u"enabled")
            out(CommandCatalog::isEnabled(*id, *context) ? QStringLiteral("true") : QStringLiteral("false"));
        else
            out(CommandCatalog::menuTitle(*id, *context));
        return 0;
    }
    return wrongLine();
}

int contextMenu(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    const auto parsed = parseJson(args[0]);
    if (!parsed || !parsed->isObject())
        return wrongLine();
    const QJsonObject o = parsed->toObject();
    const QJsonObject t = o.value(u"target").toObject();
    static const QHash<QString, MenuTarget::Kind> kinds{
        {u"file"_qs, MenuTarget::Kind::file},           {u"folder"_qs, MenuTarget::Kind::folder},
        {u"volume"_qs, MenuTarget::Kind::volume},       {u"volumes"_qs, MenuTarget::Kind::volumes},
        {u"emptyArea"_qs, MenuTarget::Kind::emptyArea}, {u"trash"_qs, MenuTarget::Kind::trash},
    };
    const QString kind = t.value(u"kind").toString();
    if (!kinds.contains(kind))
        return wrongLine();
    MenuTarget target{kinds.value(kind), {}};
    for (const QJsonValue& path : t.value(u"paths").toArray())
        target.paths.append(path.toString());
    bool clipboard = false, favorite = false, restore = false, trash = false, plain = false, ejectable = false;
    const auto types = contentClasses(o.value(u"types"));
    if (!types || !explorerCatalogFlag(o, "clipboardHasContent", clipboard)
        || !explorerCatalogFlag(o, "isFavorite", favorite) || !explorerCatalogFlag(o, "canRestore", restore)
        || !explorerCatalogFlag(o, "isTrashFolder", trash) || !explorerCatalogFlag(o, "isPlainText", plain)
        || !explorerCatalogFlag(o, "isEjectable", ejectable))
        return wrongLine();
    QJsonArray items;
    for (const CommandID id :
         ContextMenuModel::items(target, clipboard, favorite, *types, restore, trash, plain, ejectable))
        items.append(qv::rawString(id));
    printJson(items);
    return 0;
}

constexpr double kLargestWidth = 1e6;

std::optional<double> width(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double w = value.toDouble();
    if (!std::isfinite(w) || std::abs(w) > kLargestWidth)
        return std::nullopt;
    return w;
}

std::optional<double> widthArgument(const QString& text)
{
    return finiteNumber(text, -kLargestWidth, kLargestWidth);
}

template <class E>
std::optional<QHash<E, double>> widths(const QJsonValue& value)
{
    if (value.isUndefined())
        return QHash<E, double>();
    if (!value.isObject())
        return std::nullopt;
    QHash<E, double> out;
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        const auto id = qv::enumFromString<E>(it.key());
        const auto w = width(it.value());
        if (!id || !w)
            return std::nullopt;
        out.insert(*id, *w);
    }
    return out;
}

bool scalar(const QJsonObject& o, const char* name, double& target)
{
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isUndefined())
        return true;
    const auto w = width(v);
    if (!w)
        return false;
    target = *w;
    return true;
}

std::optional<CommandBarMetrics> barMetrics(const QString& text)
{
    const auto parsed = parseJson(text);
    if (!parsed || !parsed->isObject())
        return std::nullopt;
    const QJsonObject o = parsed->toObject();
    CommandBarMetrics m;
    const auto labeled = widths<CommandID>(o.value(u"labeled"));
    const auto iconOnly = widths<CommandID>(o.value(u"iconOnly"));
    if (!labeled || !iconOnly || !scalar(o, "separator", m.separator) || !scalar(o, "spacing", m.spacing)
        || !scalar(o, "insets", m.insets))
        return std::nullopt;
    m.labeled = *labeled;
    m.iconOnly = *iconOnly;
    return m;
}

std::optional<RibbonMetrics> ribbonMetrics(const QString& text)
{
    const auto parsed = parseJson(text);
    if (!parsed || !parsed->isObject())
        return std::nullopt;
    const QJsonObject o = parsed->toObject();
    RibbonMetrics m;
    const auto expanded = widths<RibbonGroupID>(o.value(u"expanded"));
    const auto collapsed = widths<RibbonGroupID>(o.value(u"collapsed"));
    if (!expanded || !collapsed || !scalar(o, "gap", m.gap) || !scalar(o, "insets", m.insets))
        return std::nullopt;
    m.expanded = *expanded;
    m.collapsed = *collapsed;
    return m;
}

int commandBar(const QStringList& args)
{
    if (args.size() != 3 || args[0] != u"fit")
        return wrongLine();
    const auto metrics = barMetrics(args[1]);
    const auto available = widthArgument(args[2]);
    if (!metrics || !available)
        return wrongLine();
    const CommandBarFit fit = CommandBarLayout::fit(
        CommandCatalog::commandBar(CommandContext::neutral(QDir::homePath())), *available, *metrics);
    QJsonArray slots;
    for (const CommandBarSlot& slot : CommandBarLayout::arrange(fit, *metrics))
        slots.append(QJsonObject{{QStringLiteral("node"), nodeJson(slot.node)},
                                 {QStringLiteral("x"), slot.x},
                                 {QStringLiteral("width"), slot.width}});
    QJsonObject hosts;
    for (const CommandID id : qv::allCases<CommandID>()) {
        const auto host = fit.host(id);
        hosts.insert(qv::rawString(id), host ? QJsonValue(qv::rawString(*host)) : QJsonValue());
    }
    printJson(QJsonObject{{QStringLiteral("visible"), nodesJson(fit.visible)},
                          {QStringLiteral("overflow"), nodesJson(fit.overflow)},
                          {QStringLiteral("showsLabels"), fit.showsLabels},
                          {QStringLiteral("slots"), slots},
                          {QStringLiteral("moreMenu"), nodesJson(fit.moreMenu())},
                          {QStringLiteral("hosts"), hosts}});
    return 0;
}

QJsonObject groupJson(const qv::explorer::RibbonGroup& group)
{
    return QJsonObject{{QStringLiteral("id"), qv::rawString(group.id)},
                       {QStringLiteral("size"), qv::rawString(group.size)},
                       {QStringLiteral("showsTitle"), group.showsTitle},
                       {QStringLiteral("nodes"), nodesJson(group.nodes)}};
}

int ribbon(const QStringList& args)
{
    const QString verb = args.value(0);
    if (verb == u"tabs" && args.size() <= 2) {
        const auto context =
            args.size() == 2 ? contextFromJson(args[1]) : std::optional(CommandContext::neutral(QDir::homePath()));
        if (!context)
            return wrongLine();
        for (const qv::explorer::RibbonTab& tab : CommandCatalog::ribbon(*context)) {
            QJsonObject body;
            if (tab.body.kind == RibbonTabBody::Kind::menu) {
                body.insert(QStringLiteral("menu"), nodesJson(tab.menu()));
            } else {
                QJsonArray groups;
                for (const qv::explorer::RibbonGroup& group : tab.body.groups)
                    groups.append(groupJson(group));
                body.insert(QStringLiteral("groups"), groups);
            }
            printJson(QJsonObject{{QStringLiteral("id"), qv::rawString(tab.id)},
                                  {QStringLiteral("titleKey"), titleKey(tab.id)},
                                  {QStringLiteral("visible"), CommandCatalog::isTabVisible(tab.id, *context)},
                                  {QStringLiteral("body"), body}});
        }
        return 0;
    }
    if (verb == u"fit" && (args.size() == 3 || args.size() == 4)) {
        const auto metrics = ribbonMetrics(args[1]);
        const auto available = widthArgument(args[2]);
        if (!metrics || !available)
            return wrongLine();
        QHash<RibbonGroupID, qv::explorer::RibbonGroup> known;
        for (const qv::explorer::RibbonTab& tab : CommandCatalog::ribbon(CommandContext::neutral(QDir::homePath())))
            for (const qv::explorer::RibbonGroup& group : tab.body.groups)
                known.insert(group.id, group);
        QList<qv::explorer::RibbonGroup> groups;
        if (args.size() == 4) {
            for (const QString& name : args[3].split(u',', Qt::SkipEmptyParts)) {
                const auto id = qv::enumFromString<RibbonGroupID>(name);
                if (!id)
                    return wrongLine();
                groups.append(known.value(*id));
            }
        } else {
            groups = CommandCatalog::ribbon(CommandContext::neutral(QDir::homePath()))[1].body.groups;
        }
        const auto presentations = RibbonLayout::fit(groups, *available, *metrics);
        QJsonArray shown;
        for (const RibbonSlot& slot : RibbonLayout::arrange(presentations, *metrics))
            shown.append(QJsonObject{{QStringLiteral("group"), qv::rawString(slot.presentation.group.id)},
                                     {QStringLiteral("isCollapsed"), slot.presentation.isCollapsed},
                                     {QStringLiteral("x"), slot.x},
                                     {QStringLiteral("width"), slot.width}});
        printJson(QJsonObject{{QStringLiteral("slots"), shown},
                              {QStringLiteral("width"), RibbonLayout::width(presentations, *metrics)},
                              {QStringLiteral("minimumWidth"), RibbonLayout::minimumWidth(groups, *metrics)}});
        return 0;
    }
    return wrongLine();
}

const Verb kExplorerCatalogVerbs[] = {
    {"commands",
     "list   one descriptor per line as JSON, in CommandID order\n"
     "bindings ID --primary control|command --twins RULE   one binding per line\n"
     "state|enabled|title ID CONTEXT_JSON   \"on\"/\"off\", \"true\"/\"false\", or the menu title\n"
     "main-menu   the main menu's tree as JSON",
     commands},
    {"context-menu", "JSON   the context menu's commands as a JSON array", contextMenu},
    {"command-bar", "fit METRICS_JSON WIDTH   the fit, its slots, the \"more\" menu and every command's host",
     commandBar},
    {"ribbon",
     "tabs [CONTEXT_JSON]   one tab per line: id, title key, visibility and body\n"
     "fit METRICS_JSON WIDTH [GROUPS]   the presentations and slots of the groups",
     ribbon},
};

}  // namespace

VerbTable explorerCatalogVerbs()
{
    return kExplorerCatalogVerbs;
}

}  // namespace qvctl
