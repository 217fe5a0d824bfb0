// qvctl explorer settings, window-layout, status-text and space-switch: the explorer's settings record, the
// window layout conversions, the status-bar summary and the workspace-shortcut check.
//
//   qvctl explorer settings decode JSON     the decoded, validated record as JSON (dropped members logged on
//                                           standard error); a value that is not an object gives the defaults
//   qvctl explorer settings default         the defaults as JSON
//   qvctl explorer window-layout session JSON
//        JSON: [{"path","frame":[x,y,w,h],"windowKey","isSelected"}]; prints the window session's JSON
//   qvctl explorer window-layout placements JSON
//        JSON: a window session; prints [{"urls":[...],"frame":[x,y,w,h]|null,"selectedIndex":N|null}]
//   qvctl explorer status-text JSON [--locale L]
//        JSON: {"itemCount","selectedCount","selectedBytes"?,"freeBytes"?}; prints the text
//   qvctl explorer space-switch             true or false: the desktop's workspace shortcuts take Control+arrows
// Bad arguments: a message and exit 2.

#include <QJsonArray>
#include <QJsonObject>

#include "BadInput.h"
#include "Commands.h"
#include "ExplorerCore/ExplorerSettings.h"
#include "ExplorerCore/ExplorerWindowLayout.h"
#include "ExplorerCore/SpaceSwitchShortcuts.h"
#include "ExplorerCore/StatusSummary.h"
#include "PlatformGSettings/GSettingsAccess.h"
#include "QuorvelleCore/Foundation/LenientDecoding.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using namespace qv::explorer;

QJsonValue frameJson(const std::optional<QRectF>& frame)
{
    if (!frame)
        return QJsonValue();
    return QJsonArray{frame->x(), frame->y(), frame->width(), frame->height()};
}

int explorerSettingsSettings(const QStringList& args)
{
    if (args == QStringList{QStringLiteral("default")}) {
        printJson(ExplorerSettings::defaults().toJson());
        return 0;
    }
    if (args.size() != 2 || args[0] != u"decode")
        return wrongLine();
    const auto parsed = parseJson(args[1]);
    if (!parsed)
        return wrongLine();
    auto decoded = ExplorerSettings::fromJson(*parsed);
    if (!decoded)
        qv::LenientDecoding::logIgnored(ExplorerSettings::key(), decoded.error().description);
    printJson(decoded.value_or(ExplorerSettings::defaults()).validated().toJson());
    return 0;
}

int windowLayout(const QStringList& args)
{
    if (args.size() != 2)
        return wrongLine();
    const auto parsed = parseJson(args[1]);
    if (!parsed)
        return wrongLine();
    if (args[0] == u"session" && parsed->isArray()) {
        QList<ExplorerWindowLayout::Tab> tabs;
        for (const QJsonValue& v : parsed->toArray()) {
            const QJsonObject o = v.toObject();
            const QJsonArray f = o.value(u"frame").toArray();
            if (!o.value(u"path").isString() || f.size() != 4)
                return wrongLine();
            tabs.append({o.value(u"path").toString(),
                         QRectF(f[0].toDouble(), f[1].toDouble(), f[2].toDouble(), f[3].toDouble()),
                         o.value(u"windowKey").toString(), o.value(u"isSelected").toBool()});
        }
        printJson(ExplorerWindowLayout::session(tabs, qv::WallClock::now()).toJson());
        return 0;
    }
    if (args[0] == u"placements") {
        const auto session = qv::json::decode<qv::SatelliteWindowSession>(*parsed);
        if (!session) {
            err(session.error().description);
            return wrongLine();
        }
        QJsonArray placements;
        for (const auto& p : ExplorerWindowLayout::placements(*session)) {
            QJsonArray urls;
            for (const QUrl& url : p.urls)
                urls.append(url.toString());
            placements.append(QJsonObject{
                {QStringLiteral("urls"), urls},
                {QStringLiteral("frame"), frameJson(p.frame)},
                {QStringLiteral("selectedIndex"),
                 p.selectedIndex ? QJsonValue(qint64(*p.selectedIndex)) : QJsonValue()},
            });
        }
        printJson(placements);
        return 0;
    }
    return wrongLine();
}

int statusText(QStringList args)
{
    QLocale locale;
    if (const qsizetype i = args.indexOf(QStringLiteral("--locale")); i >= 0) {
        if (i + 1 >= args.size())
            return wrongLine();
        locale = QLocale(args[i + 1]);
        args.remove(i, 2);
    }
    if (args.size() != 1)
        return wrongLine();
    const auto parsed = parseJson(args[0]);
    if (!parsed || !parsed->isObject())
        return wrongLine();
    const QJsonObject o = parsed->toObject();
    const auto count = [&](QStringView key) -> std::optional<qint64> {
        auto decoded = qv::json::decode<qint64>(o.value(key));
        return decoded ? std::optional(*decoded) : std::nullopt;
    };
    // Counts and sizes from outside: never below zero.
    const auto atLeastZero = [](std::optional<qint64> n) { return n ? std::optional(std::max<qint64>(*n, 0)) : n; };
    StatusSummary summary;
    summary.itemCount = atLeastZero(count(u"itemCount")).value_or(0);
    summary.selectedCount = atLeastZero(count(u"selectedCount")).value_or(0);
    summary.selectedBytes = atLeastZero(count(u"selectedBytes"));
    if (const auto free = qv::json::decode<quint64>(o.value(u"freeBytes")))
        summary.freeBytes = *free;
    out(summary.text(locale));
    return 0;
}

int explorerSpaceSwitch(const QStringList& args)
{
    if (!args.isEmpty())
        return wrongLine();
    const bool taken = SpaceSwitchShortcuts::currentlyTakeControlArrows(&qv::platform::GSettingsAccess::stringList);
    out(taken ? QStringLiteral("true") : QStringLiteral("false"));
    return 0;
}

const Verb kExplorerSettingsVerbs[] = {
    {"settings", "decode JSON   the decoded, validated record as JSON\ndefault   the defaults as JSON",
     explorerSettingsSettings},
    {"window-layout",
     "session JSON   the window session's JSON\nplacements JSON   [{\"urls\",\"frame\",\"selectedIndex\"}]",
     windowLayout},
    {"status-text",
     "JSON [--locale L]   the status bar's text for "
     "{\"itemCount\",\"selectedCount\",\"selectedBytes\"?,\"freeBytes\"?}",
     [](const QStringList& args) { return statusText(args); }},
    {"space-switch", "   true or false: the desktop's workspace shortcuts take Control+arrows", explorerSpaceSwitch},
};

}  // namespace

VerbTable explorerSettingsVerbs()
{
    return kExplorerSettingsVerbs;
}

}  // namespace qvctl
