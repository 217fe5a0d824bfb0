// qvctl snap settings, describe, layouts and selection: the snap settings record, the snap log's texts, the custom
// layout store over the real shared domain, and the layout selection model. Answers are compact JSON except
// `describe`, which prints the log texts themselves.
//
//   qvctl snap settings [--decode JSON] [--raw]
//       the record decoded from JSON (else loaded from the shared domain), validated unless --raw; the decoding's
//       log lines go to standard error; JSON that is no record exits 2
//   qvctl snap fitting COUNT CELL SPACING AVAILABLE
//       how many of COUNT candidates snap assist shows in a zone: CELL and AVAILABLE are sizes
//       {"width","height"}, SPACING points; prints the number
//   qvctl snap claims [--settings JSON]
//       the module's hot-key claims for the record (else the one in the shared domain), in claim order, one line
//       each: {"action", "binding": {"key", "modifiers"}, "display"}
//   qvctl snap describe rect RECT                      the compact form, then the labeled form, one line each
//   qvctl snap describe divider vertical|horizontal POSITION
//   qvctl snap describe handle ID|- PID TOKEN          "-" for a handle without a window number
//   qvctl snap describe applications JSON              [{"window": {"id"?, "pid", "token"?}, "requested": RECT,
//                                                      "applied": RECT}...]
//   qvctl snap layouts list                            {"custom": [ID...], "all": [ID...]}
//   qvctl snap layouts save LAYOUT | delete ID         {"result": "saved"|"refused", "custom", "all"}; exit 1 when
//                                                      the domain refuses the write
//   qvctl snap selection --all IDS --enabled IDS [--toggle ID]... [--move FROM TO]...
//       IDS are comma-separated; an identifier of the catalogue stands for that layout, any other for a one-zone
//       custom layout named ID#POSITION. One line per operation, in the order given ({"toggle", "answer",
//       "enabledIDs"} or {"move": [FROM, TO], "enabledIDs"}), then {"rows": [{"id", "nameKey", "isEnabled"}...],
//       "enabledIDs", "canEnableMore"}.
// Rectangles are {"x","y","width","height"} of any finite numbers. Bad input: a message and exit 2.

#include <cmath>
#include <optional>
#include <vector>

#include <QJsonArray>
#include <QJsonObject>

#include "Commands.h"
#include "QuorvelleCore/Bus/BusNotificationCenter.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "QuorvelleCore/Settings/KeyValueStore.h"
#include "QuorvelleCore/Settings/RecordCoding.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "Snap/LayoutSelectionModel.h"
#include "Snap/LayoutStore.h"
#include "Snap/SnapAssistGrid.h"
#include "Snap/SnapHotkeys.h"
#include "Snap/SnapLog.h"
#include "Snap/SnapSettings.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using namespace qv::snap;
namespace json = qv::json;

const char kSnapSettingsUsage[] =
    "usage: qvctl snap settings [--decode JSON] [--raw] | claims [--settings JSON] | fitting COUNT CELL SPACING "
    "AVAILABLE | describe rect RECT | describe "
    "divider AXIS POSITION | "
    "describe handle ID|- PID TOKEN | describe applications JSON | layouts list | layouts save LAYOUT | "
    "layouts delete ID | selection --all IDS --enabled IDS [--toggle ID]... [--move FROM TO]...";

int usageError(const QString& message)
{
    err(QStringLiteral("qvctl snap: ") + message);
    err(QString::fromLatin1(kSnapSettingsUsage));
    return 2;
}

std::optional<QRectF> snapSettingsRectValue(const QJsonValue& v)
{
    const QJsonObject o = v.toObject();
    std::vector<double> values;
    for (const char* key : {"x", "y", "width", "height"}) {
        const auto d = json::decode<double>(o.value(QLatin1String(key)));
        if (!v.isObject() || !d)
            return std::nullopt;
        values.push_back(*d);
    }
    return QRectF(values[0], values[1], values[2], values[3]);
}

int snapSettingsSettings(const QStringList& a)
{
    std::optional<QString> decode;
    bool raw = false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] == QLatin1String("--decode") && i + 1 < a.size() && !decode)
            decode = a[++i];
        else if (a[i] == QLatin1String("--raw"))
            raw = true;
        else
            return usageError(QStringLiteral("settings takes [--decode JSON] [--raw]"));
    }
    // A record's members are read leniently, as the store reads them; what is no record at all is refused, as the
    // switcher's verb refuses it.
    SnapSettings record;
    if (decode) {
        auto decoded = json::decodeBytes<SnapSettings>(decode->toUtf8());
        if (!decoded) {
            err(QStringLiteral("qvctl snap: JSON: ") + decoded.error().description);
            return 2;
        }
        record = std::move(*decoded);
    } else {
        record = qv::RerurSettings::settingsStore()->load(SnapSettings::key(), SnapSettings{});
    }
    if (!raw)
        record = record.validated();
    printJson(record.toJson());
    return 0;
}

int fitting(const QStringList& a)
{
    if (a.size() != 4)
        return usageError(QStringLiteral("fitting takes COUNT CELL SPACING AVAILABLE"));
    bool countOK = false;
    bool spacingOK = false;
    const qint64 count = a[0].toLongLong(&countOK);
    const double spacing = a[2].toDouble(&spacingOK);
    const auto size = [](const QString& text) -> std::optional<QSizeF> {
        const auto v = parseJson(text);
        const QJsonObject o = v ? v->toObject() : QJsonObject();
        const QJsonValue w = o.value(QLatin1String("width"));
        const QJsonValue h = o.value(QLatin1String("height"));
        if (!w.isDouble() || !h.isDouble() || !std::isfinite(w.toDouble()) || !std::isfinite(h.toDouble())
            || std::abs(w.toDouble()) > 1e6 || std::abs(h.toDouble()) > 1e6)
            return std::nullopt;
        return QSizeF(w.toDouble(), h.toDouble());
    };
    const auto cell = size(a[1]);
    const auto available = size(a[3]);
    // Bounded: the count is a loop bound and the spacing a measure.
    if (!countOK || count < -1'000 || count > 1'000 || !spacingOK || !std::isfinite(spacing) || std::abs(spacing) > 1e6
        || !cell || !available)
        return usageError(QStringLiteral("fitting takes COUNT (-1000...1000) CELL SPACING AVAILABLE"));
    out(QString::number(SnapAssist::fittingCandidates(count, *cell, spacing, *available)));
    return 0;
}

int claims(const QStringList& a)
{
    if (!(a.isEmpty() || (a.size() == 2 && a[0] == QLatin1String("--settings"))))
        return usageError(QStringLiteral("claims takes [--settings JSON]"));
    SnapSettings record;
    if (a.isEmpty()) {
        record = qv::RerurSettings::settingsStore()->load(SnapSettings::key(), SnapSettings{});
    } else {
        auto decoded = qv::RecordCoding::decode<SnapSettings>(a[1].toUtf8());
        if (!decoded)
            return usageError(QStringLiteral("claims: --settings takes a snap settings record"));
        record = *decoded;
    }
    for (const qv::HotkeyClaim& claim : SnapHotkeys::claims(record.validated()))
        printJson(json::orderedObject({{QStringLiteral("action"), claim.actionID},
                                       {QStringLiteral("binding"), claim.binding.toJson()},
                                       {QStringLiteral("display"), claim.binding.displayName()}}));
    return 0;
}

std::optional<qv::windowkit::WindowHandle> handleValue(const QJsonValue& v)
{
    const QJsonObject o = v.toObject();
    const QJsonValue idValue = o.value(QLatin1String("id"));
    const auto id = json::decode<std::optional<quint32>>(idValue);
    const auto pid = json::decode<qint32>(o.value(QLatin1String("pid")));
    const QJsonValue tokenValue = o.value(QLatin1String("token"));
    const auto token = tokenValue.isUndefined() ? json::Decoded<qint64>(qv::windowkit::WindowHandle::noAXElement)
                                                : json::decode<qint64>(tokenValue);
    if (!v.isObject() || !id || !pid || !token)
        return std::nullopt;
    return qv::windowkit::WindowHandle(*id, *pid, *token);
}

int describe(const QStringList& a)
{
    const QString what = a.value(0);
    if (what == QLatin1String("rect") && a.size() == 2) {
        const auto v = parseJson(a[1]);
        const auto rect = v ? snapSettingsRectValue(*v) : std::nullopt;
        if (!rect)
            return usageError(QStringLiteral("bad rectangle"));
        out(SnapLog::describe(*rect));
        out(SnapLog::describeLabeled(*rect));
        return 0;
    }
    if (what == QLatin1String("divider") && a.size() == 3) {
        const auto position = parseJson(a[2]);
        if ((a[1] != QLatin1String("vertical") && a[1] != QLatin1String("horizontal")) || !position
            || !position->isDouble())
            return usageError(QStringLiteral("divider takes vertical|horizontal POSITION"));
        out(SnapLog::describe(Divider{
            a[1] == QLatin1String("vertical") ? Axis::vertical : Axis::horizontal, position->toDouble(), {}, {}}));
        return 0;
    }
    if (what == QLatin1String("handle") && a.size() == 4) {
        bool idOk = a[1] == QLatin1String("-"), pidOk = false, tokenOk = false;
        std::optional<quint32> id;
        if (!idOk)
            id = a[1].toUInt(&idOk);
        const qint32 pid = a[2].toInt(&pidOk);
        const qint64 token = a[3].toLongLong(&tokenOk);
        if (!idOk || !pidOk || !tokenOk)
            return usageError(QStringLiteral("handle takes ID|- PID TOKEN"));
        out(SnapLog::describe(qv::windowkit::WindowHandle(id, pid, token)));
        return 0;
    }
    if (what == QLatin1String("applications") && a.size() == 2) {
        const auto v = parseJson(a[1]);
        if (!v || !v->isArray())
            return usageError(QStringLiteral("applications takes a JSON list"));
        std::vector<GroupManager::FrameApplication> applications;
        for (const QJsonValue& item : v->toArray()) {
            const auto window = handleValue(item.toObject().value(QLatin1String("window")));
            const auto requested = snapSettingsRectValue(item.toObject().value(QLatin1String("requested")));
            const auto applied = snapSettingsRectValue(item.toObject().value(QLatin1String("applied")));
            if (!window || !requested || !applied)
                return usageError(QStringLiteral("an application is {\"window\", \"requested\", \"applied\"}"));
            applications.push_back({*window, *requested, *applied});
        }
        out(SnapLog::describe(applications));
        return 0;
    }
    return usageError(QStringLiteral("describe takes rect, divider, handle or applications"));
}

QJsonArray idsJson(const QList<Layout>& layouts)
{
    QJsonArray ids;
    for (const Layout& l : layouts)
        ids.append(l.id);
    return ids;
}

int layouts(const QStringList& a)
{
    const QString what = a.value(0);
    const bool list = what == QLatin1String("list") && a.size() == 1;
    const bool save = what == QLatin1String("save") && a.size() == 2;
    const bool remove = what == QLatin1String("delete") && a.size() == 2;
    if (!list && !save && !remove)
        return usageError(QStringLiteral("layouts takes list, save LAYOUT or delete ID"));
    std::optional<Layout> layout;
    if (save) {
        auto decoded = json::decodeBytes<Layout>(a[1].toUtf8());
        if (!decoded)
            return usageError(decoded.error().description);
        layout = *decoded;
    }
    // A domain that fell back to memory would take the record and lose it when qvctl ends.
    if (!list && !qv::KeyValueStore::rerur()->isPersistent()) {
        err(QStringLiteral("a chave snap não foi gravada: o domínio vive só na memória"));
        return 1;
    }
    const auto snapSettingsSettings = qv::RerurSettings::settingsStore();
    LayoutStore store(*snapSettingsSettings);
    QList<std::pair<QString, QJsonValue>> members;
    if (!list) {
        const auto outcome = save ? store.save(*layout) : store.remove(a[1]);
        if (!outcome) {
            err(outcome.error());
            return 1;
        }
        if (*outcome == LayoutStore::Outcome::saved)
            qv::BusNotificationCenter::session()->sync();
        members.append({QStringLiteral("result"),
                        *outcome == LayoutStore::Outcome::saved ? QStringLiteral("saved") : QStringLiteral("refused")});
    }
    members.append({QStringLiteral("custom"), idsJson(store.custom())});
    members.append({QStringLiteral("all"), idsJson(store.all())});
    printJson(json::orderedObject(members));
    return 0;
}

QStringList idList(const QString& text)
{
    return text.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

int selection(const QStringList& a)
{
    struct Operation {
        std::optional<QString> toggle;
        qint64 from = 0;
        qint64 to = 0;
    };
    std::optional<QStringList> all, enabled;
    std::vector<Operation> operations;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QString& option = a[i];
        if (option == QLatin1String("--all") && i + 1 < a.size() && !all) {
            all = idList(a[++i]);
        } else if (option == QLatin1String("--enabled") && i + 1 < a.size() && !enabled) {
            enabled = idList(a[++i]);
        } else if (option == QLatin1String("--toggle") && i + 1 < a.size()) {
            operations.push_back({a[++i]});
        } else if (option == QLatin1String("--move") && i + 2 < a.size()) {
            bool fromOk = false, toOk = false;
            operations.push_back({std::nullopt, a[i + 1].toLongLong(&fromOk), a[i + 2].toLongLong(&toOk)});
            i += 2;
            if (!fromOk || !toOk)
                return usageError(QStringLiteral("--move takes two row indices"));
        } else {
            return usageError(QStringLiteral("bad selection argument \"%1\"").arg(option));
        }
    }
    if (!all || !enabled)
        return usageError(QStringLiteral("selection needs --all and --enabled"));

    QList<Layout> layouts;
    for (qsizetype i = 0; i < all->size(); ++i) {
        const QString& id = (*all)[i];
        const auto& catalog = Layout::factoryCatalog();
        const auto found = std::ranges::find(catalog, id, &Layout::id);
        layouts.append(found != catalog.end()
                           ? *found
                           : Layout{id, QStringLiteral("%1#%2").arg(id).arg(i), {1, 1}, {{0, 0, 1, 1}}, false});
    }
    LayoutSelectionModel model(layouts, *enabled);
    for (const Operation& op : operations) {
        if (op.toggle) {
            const bool answer = model.toggle(*op.toggle);
            printJson(
                json::orderedObject({{QStringLiteral("toggle"), *op.toggle},
                                     {QStringLiteral("answer"), answer},
                                     {QStringLiteral("enabledIDs"), QJsonArray::fromStringList(model.enabledIDs())}}));
        } else {
            model.move(op.from, op.to);
            printJson(
                json::orderedObject({{QStringLiteral("move"), QJsonArray{op.from, op.to}},
                                     {QStringLiteral("enabledIDs"), QJsonArray::fromStringList(model.enabledIDs())}}));
        }
    }
    QJsonArray rows;
    for (const auto& row : model.rows())
        rows.append(json::orderedObject({{QStringLiteral("id"), row.layout.id},
                                         {QStringLiteral("nameKey"), row.layout.nameKey},
                                         {QStringLiteral("isEnabled"), row.isEnabled}}));
    printJson(json::orderedObject({{QStringLiteral("rows"), rows},
                                   {QStringLiteral("enabledIDs"), QJsonArray::fromStringList(model.enabledIDs())},
                                   {QStringLiteral("canEnableMore"), model.canEnableMore()}}));
    return 0;
}

const Verb kSnapSettingsVerbs[] = {
    {"settings",
     "[--decode JSON] [--raw]   the record decoded from JSON (else loaded from the shared domain), validated unless "
     "--raw; JSON that is no record exits 2",
     snapSettingsSettings},
    {"fitting", "COUNT CELL SPACING AVAILABLE   how many of COUNT candidates snap assist shows in a zone", fitting},
    {"claims", "[--settings JSON]   the module's hot-key claims, one line each: {\"action\", \"binding\", \"display\"}",
     claims},
    {"describe",
     "rect RECT   the compact form, then the labeled form\ndivider vertical|horizontal POSITION\n"
     "handle ID|- PID TOKEN\napplications JSON",
     describe},
    {"layouts",
     "list   {\"custom\": [ID...], \"all\": [ID...]}\nsave LAYOUT | delete ID   {\"result\", \"custom\", \"all\"}; "
     "exit 1 when the domain refuses the write",
     layouts},
    {"selection",
     "--all IDS --enabled IDS [--toggle ID]... [--move FROM TO]...   one line per operation, then the rows", selection},
};

}  // namespace

VerbTable snapSettingsVerbs()
{
    return kSnapSettingsVerbs;
}

}  // namespace qvctl
