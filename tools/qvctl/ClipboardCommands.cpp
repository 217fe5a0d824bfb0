// qvctl clipboard: the clipboard history's model without a display. Arguments and answers are compact JSON.
//
//   qvctl clipboard item PAYLOAD [--source-name N] [--language L]
//       {"contentKey", "kind", "rowPreview", "searchableText", "byteSize", "isPastable", "hasPlainTextForm",
//       "fullDescription"} (the last null unless two or more files)
//   qvctl clipboard merge ITEMS                  the merged item as `item` prints it, or null
//   qvctl clipboard looks-like-url TEXT          true or false
//   qvctl clipboard budget --physical BYTES [--budget BUDGET]   the effective size in bytes
//   qvctl clipboard store SCRIPT.json            one line per step: {"items": [...], "usedBytes": N}
//   qvctl clipboard settings [--decode JSON] [--raw]
//       the record under "clipboard" in the suite domain, or the one JSON decodes to; validated unless --raw.
//       Its decoding and validation lines go to standard error.
//   qvctl clipboard filter --query Q ITEMS       the positions of the matching items
//   qvctl clipboard shortcut-index KEYCODE       N or null
//   qvctl clipboard status-key KIND              the status line's key
//   qvctl clipboard origin TOPLEFT SIZE [AREA]   [x, y]
//   qvctl clipboard anchor --near P [--remembered P] --size S --screens SCREENS   {"topLeft": P, "area": AREA|null}
//   qvctl clipboard panel-size COUNT [--kind-filter]   [w, h], the panel's content size for COUNT listed items
//   qvctl clipboard image-type FILE              "png" or "tiff", the type stored image bytes go out under
//
// A PAYLOAD is {"text": S}, {"text": {"repeat": S, "count": N}}, {"richText": {"rtf": BASE64, "plain": S}},
// {"image": {"bytes": BASE64 | "file": PATH, "size": [W, H]}}, {"files": [PATH...]} or {"oversized": S}. An ITEM
// is a PAYLOAD with the optional members "sourceName", "sourceBundleID", "pinned" and "date" (seconds since
// 2001-01-01 UTC, default 0); ITEMS is [ITEM...]. P and TOPLEFT are [x, y], SIZE [w, h], AREA [x, y, w, h] in
// bottom-left global coordinates; SCREENS is [{"frame": AREA, "visibleFrame": AREA}...].
//
// A store script is {"physicalMemory": N, "budget": BUDGET, "retention": R, "steps": [STEP...]}, a STEP one of
// {"insert": ITEM, "date": D}, {"prune": D}, {"pin": I}, {"unpin": I}, {"remove": I}, {"setBudget": BUDGET,
// "date": D}, {"setRetention": R, "date": D}, {"clear": true}, where I is a position in the current list (none
// there: an id no item has). An item line is {"key", "kind", "pinned", "byteSize", "capturedAt"}.
//
// Numbers are bounded: coordinates within ±1,000,000,000, dates within ±10^11 s, repeated texts and files up to
// 512 MiB, scripts up to 16 MiB. Bad input: a message and exit 2.

#include <cmath>
#include <optional>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include "BadInput.h"
#include "Clipboard/ClipboardSettings.h"
#include "Clipboard/ClipboardStore.h"
#include "Clipboard/PanelFilter.h"
#include "Clipboard/PanelPlacement.h"
#include "Clipboard/Paster.h"
#include "Commands.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using namespace qv::clipboard;
namespace json = qv::json;

constexpr double kClipboardCoordinateBound = 1'000'000'000;
constexpr double kDateBound = 1e11;
constexpr qint64 kMaxBytes = 512ll * 1024 * 1024;
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

QList<double> numbers(const QJsonValue& v, qsizetype count, const char* what)
{
    const QJsonArray a = v.toArray();
    if (!v.isArray() || a.size() != count)
        bad(QStringLiteral("%1: %2 numbers").arg(QLatin1String(what)).arg(count));
    QList<double> out;
    for (const QJsonValue& e : a)
        out.append(number(e, kClipboardCoordinateBound, what));
    return out;
}

QPointF point(const QJsonValue& v, const char* what)
{
    const auto n = numbers(v, 2, what);
    return {n[0], n[1]};
}

QRectF rect(const QJsonValue& v, const char* what)
{
    const auto n = numbers(v, 4, what);
    return {n[0], n[1], n[2], n[3]};
}

QJsonValue pointJson(QPointF p)
{
    return QJsonArray{p.x(), p.y()};
}

QJsonValue clipboardRectJson(const QRectF& r)
{
    return QJsonArray{r.x(), r.y(), r.width(), r.height()};
}

const QDateTime& referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return date;
}

QDateTime date(const QJsonValue& v)
{
    if (v.isUndefined() || v.isNull())
        return referenceDate();
    return referenceDate().addMSecs(std::llround(number(v, kDateBound, "date") * 1000));
}

QString text(const QJsonValue& v, const char* what)
{
    if (!v.isString())
        bad(QStringLiteral("%1: a string").arg(QLatin1String(what)));
    return v.toString();
}

QByteArray base64(const QJsonValue& v, const char* what)
{
    auto bytes = json::decode<QByteArray>(v);
    if (!bytes)
        bad(QStringLiteral("%1: %2").arg(QLatin1String(what), bytes.error().description));
    return *bytes;
}

ClipboardPayload payloadOf(const QJsonObject& o)
{
    if (o.contains(u"text")) {
        const QJsonValue t = o.value(u"text");
        if (t.isString())
            return payload::Text{t.toString()};
        const QJsonObject r = t.toObject();
        const QString unit = text(r.value(u"repeat"), "repeat");
        const double count = number(r.value(u"count"), double(kMaxBytes), "count");
        if (count < 0 || count != std::floor(count) || double(unit.size()) * count > double(kMaxBytes))
            bad(QStringLiteral("count: a whole number, the text at most 512 MiB"));
        return payload::Text{unit.repeated(qsizetype(count))};
    }
    if (o.contains(u"richText")) {
        const QJsonObject r = o.value(u"richText").toObject();
        return payload::RichText{base64(r.value(u"rtf"), "rtf"), text(r.value(u"plain"), "plain")};
    }
    if (o.contains(u"image")) {
        const QJsonObject i = o.value(u"image").toObject();
        QByteArray bytes;
        if (i.contains(u"file")) {
            QFile file(text(i.value(u"file"), "file"));
            if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBytes)
                bad(QStringLiteral("file: unreadable or larger than 512 MiB"));
            bytes = file.readAll();
        } else {
            bytes = base64(i.value(u"bytes"), "bytes");
        }
        // Sizes are passed through unbounded (but finite): the preview's own range rule is what a test checks.
        const QJsonArray s = i.value(u"size").toArray();
        if (s.size() != 2 || !s[0].isDouble() || !s[1].isDouble())
            bad(QStringLiteral("size: [w, h]"));
        return payload::Image{bytes, {s[0].toDouble(), s[1].toDouble()}};
    }
    if (o.contains(u"files")) {
        payload::Files f;
        const QJsonValue list = o.value(u"files");
        if (!list.isArray())
            bad(QStringLiteral("files: [PATH...]"));
        for (const QJsonValue& p : list.toArray())
            f.urls.append(QUrl::fromLocalFile(text(p, "files")));
        return f;
    }
    if (o.contains(u"oversized"))
        return payload::Oversized{text(o.value(u"oversized"), "oversized")};
    bad(QStringLiteral("a payload is text, richText, image, files or oversized"));
}

std::optional<QString> optionalText(const QJsonObject& o, QStringView key)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return text(v, "source");
}

ClipboardItem itemOf(const QJsonValue& v)
{
    if (!v.isObject())
        bad(QStringLiteral("an item is an object"));
    const QJsonObject o = v.toObject();
    const QJsonValue pinned = o.value(u"pinned");
    if (!pinned.isUndefined() && !pinned.isBool())
        bad(QStringLiteral("pinned: true or false"));
    return ClipboardItem(QUuid::createUuid(), payloadOf(o), optionalText(o, u"sourceBundleID"),
                         optionalText(o, u"sourceName"), date(o.value(u"date")), pinned.toBool());
}

QList<ClipboardItem> itemsOf(const QJsonValue& v)
{
    if (!v.isArray())
        bad(QStringLiteral("ITEMS is [ITEM...]"));
    QList<ClipboardItem> items;
    for (const QJsonValue& e : v.toArray())
        items.append(itemOf(e));
    return items;
}

QJsonValue itemJson(const ClipboardItem& i)
{
    const auto full = i.fullDescription();
    return json::orderedObject({
        {QStringLiteral("contentKey"), i.contentKey()},
        {QStringLiteral("kind"), qv::rawString(i.kind())},
        {QStringLiteral("rowPreview"), i.rowPreview()},
        {QStringLiteral("searchableText"), i.searchableText()},
        {QStringLiteral("byteSize"), json::encode(i.byteSize())},
        {QStringLiteral("isPastable"), i.isPastable()},
        {QStringLiteral("hasPlainTextForm"), i.hasPlainTextForm()},
        {QStringLiteral("fullDescription"), full ? QJsonValue(*full) : QJsonValue(QJsonValue::Null)},
    });
}

template <class T>
T decoded(const QJsonValue& v, const char* what)
{
    auto d = json::decode<T>(v);
    if (!d)
        bad(QStringLiteral("%1: %2").arg(QLatin1String(what), d.error().description));
    return *d;
}

// ---- verbs

int item(QStringList args)
{
    const auto sourceName = takeOption(args, "--source-name");
    if (const auto language = takeOption(args, "--language"))
        qv::L::setPreferredLanguage(*language);
    if (args.size() != 1)
        bad(QStringLiteral("item takes one PAYLOAD"));
    const QJsonValue v = parsed(args[0]);
    if (!v.isObject())
        bad(QStringLiteral("PAYLOAD is an object"));
    printJson(itemJson(
        ClipboardItem(QUuid::createUuid(), payloadOf(v.toObject()), std::nullopt, sourceName, referenceDate(), false)));
    return 0;
}

int merge(QStringList args)
{
    if (args.size() != 1)
        bad(QStringLiteral("merge takes ITEMS"));
    const auto merged = ClipboardItem::merged(itemsOf(parsed(args[0])), referenceDate());
    printJson(merged ? itemJson(*merged) : QJsonValue(QJsonValue::Null));
    return 0;
}

int looksLikeURL(QStringList args)
{
    if (args.size() != 1)
        bad(QStringLiteral("looks-like-url takes TEXT"));
    printJson(ClipboardItem::looksLikeURL(args[0]));
    return 0;
}

int budget(QStringList args)
{
    const auto physical = takeOption(args, "--physical");
    const auto budgetText = takeOption(args, "--budget");
    bool ok = false;
    const quint64 bytes = physical ? physical->toULongLong(&ok) : 0;
    if (!ok || !args.isEmpty())
        bad(QStringLiteral("budget takes --physical BYTES (0 ... 2^64 - 1) [--budget BUDGET]"));
    const MemoryBudget b = budgetText ? decoded<MemoryBudget>(parsed(*budgetText), "budget") : MemoryBudget{};
    printJson(json::encode(b.effectiveBytes(bytes)));
    return 0;
}

QJsonValue storeLine(const ClipboardStore& store)
{
    QJsonArray items;
    for (const ClipboardItem& i : store.items()) {
        items.append(json::orderedObject({
            {QStringLiteral("key"), i.contentKey()},
            {QStringLiteral("kind"), qv::rawString(i.kind())},
            {QStringLiteral("pinned"), i.isPinned()},
            {QStringLiteral("byteSize"), json::encode(i.byteSize())},
            {QStringLiteral("capturedAt"), double(referenceDate().msecsTo(i.capturedAt())) / 1000},
        }));
    }
    return json::orderedObject(
        {{QStringLiteral("items"), items}, {QStringLiteral("usedBytes"), json::encode(store.usedBytes())}});
}

int store(QStringList args)
{
    if (args.size() != 1)
        bad(QStringLiteral("store takes SCRIPT.json"));
    QFile file(args[0]);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        bad(QStringLiteral("script unreadable or larger than 16 MiB"));
    const QJsonObject script = parsed(QString::fromUtf8(file.readAll())).toObject();
    const double physical = number(script.value(u"physicalMemory"), 0x1p63, "physicalMemory");
    if (physical < 0)
        bad(QStringLiteral("physicalMemory: not negative"));
    const MemoryBudget initialBudget =
        script.contains(u"budget") ? decoded<MemoryBudget>(script.value(u"budget"), "budget") : MemoryBudget{};
    const RetentionPolicy initialRetention = script.contains(u"retention")
                                                 ? decoded<RetentionPolicy>(script.value(u"retention"), "retention")
                                                 : RetentionPolicy::untilQuit;
    ClipboardStore s(initialBudget, initialRetention, quint64(physical));
    const auto idAt = [&s](const QJsonValue& v) {
        const double i = number(v, 1e9, "position");
        return i >= 0 && i < double(s.items().size()) && i == std::floor(i) ? s.items()[qsizetype(i)].id()
                                                                            : QUuid::createUuid();
    };
    for (const QJsonValue& stepValue : script.value(u"steps").toArray()) {
        const QJsonObject step = stepValue.toObject();
        if (step.contains(u"insert"))
            s.insert(itemOf(step.value(u"insert")), date(step.value(u"date")));
        else if (step.contains(u"prune"))
            s.prune(date(step.value(u"prune")));
        else if (step.contains(u"pin"))
            s.pin(idAt(step.value(u"pin")));
        else if (step.contains(u"unpin"))
            s.unpin(idAt(step.value(u"unpin")));
        else if (step.contains(u"remove"))
            s.remove(idAt(step.value(u"remove")));
        else if (step.contains(u"setBudget"))
            s.setBudget(decoded<MemoryBudget>(step.value(u"setBudget"), "setBudget"), date(step.value(u"date")));
        else if (step.contains(u"setRetention"))
            s.setRetention(decoded<RetentionPolicy>(step.value(u"setRetention"), "setRetention"),
                           date(step.value(u"date")));
        else if (step.contains(u"clear"))
            s.clear();
        else
            bad(QStringLiteral("unknown step: ") + QString::fromUtf8(json::toBytes(step)));
        printJson(storeLine(s));
    }
    return 0;
}

int clipboardSettings(QStringList args)
{
    const auto decodeText = takeOption(args, "--decode");
    const bool raw = args.removeAll(QStringLiteral("--raw")) > 0;
    if (!args.isEmpty())
        bad(QStringLiteral("settings takes [--decode JSON] [--raw]"));
    ClipboardSettings record;
    if (decodeText) {
        const auto d = json::decodeBytes<ClipboardSettings>(decodeText->toUtf8());
        if (!d)
            bad(QStringLiteral("not a settings record: ") + d.error().description);
        record = *d;
    } else {
        record = qv::RerurSettings::settingsStore()->load(ClipboardSettings::key(), ClipboardSettings{});
    }
    printJson(raw ? record.toJson() : record.validated().toJson());
    return 0;
}

int filter(QStringList args)
{
    const auto query = takeOption(args, "--query");
    if (!query || args.size() != 1)
        bad(QStringLiteral("filter takes --query Q ITEMS"));
    const QList<ClipboardItem> items = itemsOf(parsed(args[0]));
    QJsonArray positions;
    const QList<ClipboardItem> matching = PanelFilter::apply(items, *query);
    qsizetype at = 0;
    for (const ClipboardItem& m : matching) {
        while (items[at].id() != m.id())
            ++at;
        positions.append(at);
    }
    printJson(positions);
    return 0;
}

int shortcutIndex(QStringList args)
{
    bool ok = false;
    const uint raw = args.value(0).toUInt(&ok);
    if (args.size() != 1 || !ok || raw > 65535)
        bad(QStringLiteral("shortcut-index takes a key number 0 ... 65535"));
    const auto key = qv::enumFromRaw<qv::KeyCode>(quint16(raw));
    const auto index = key ? PanelFilter::shortcutIndex(*key) : std::nullopt;
    printJson(index ? QJsonValue(*index) : QJsonValue(QJsonValue::Null));
    return 0;
}

int statusKey(QStringList args)
{
    const auto kind = qv::enumFromRaw<ItemKind>(args.value(0).toStdString());
    if (args.size() != 1 || !kind)
        bad(QStringLiteral("status-key takes text, url, image, files or oversized"));
    printJson(PanelFilter::statusKey(*kind));
    return 0;
}

int origin(QStringList args)
{
    if (args.size() != 2 && args.size() != 3)
        bad(QStringLiteral("origin takes TOPLEFT SIZE [AREA]"));
    const QPointF topLeft = point(parsed(args[0]), "TOPLEFT");
    const QPointF size = point(parsed(args[1]), "SIZE");
    const std::optional<QRectF> area =
        args.size() == 3 ? std::optional<QRectF>(rect(parsed(args[2]), "AREA")) : std::nullopt;
    printJson(pointJson(qv::clipboard::PanelPlacement::origin(topLeft, QSizeF(size.x(), size.y()), area)));
    return 0;
}

int anchor(QStringList args)
{
    const auto near = takeOption(args, "--near");
    const auto remembered = takeOption(args, "--remembered");
    const auto size = takeOption(args, "--size");
    const auto screensText = takeOption(args, "--screens");
    if (!near || !size || !screensText || !args.isEmpty())
        bad(QStringLiteral("anchor takes --near P [--remembered P] --size S --screens SCREENS"));
    QList<qv::clipboard::PanelPlacement::Screen> screens;
    const QJsonValue list = parsed(*screensText);
    if (!list.isArray())
        bad(QStringLiteral("SCREENS is [{\"frame\", \"visibleFrame\"}...]"));
    for (const QJsonValue& s : list.toArray())
        screens.append(
            {rect(s.toObject().value(u"frame"), "frame"), rect(s.toObject().value(u"visibleFrame"), "visibleFrame")});
    const QPointF s = point(parsed(*size), "size");
    const std::optional<QPointF> r =
        remembered ? std::optional<QPointF>(point(parsed(*remembered), "remembered")) : std::nullopt;
    const qv::clipboard::PanelPlacement::Anchor a =
        qv::clipboard::PanelPlacement::anchor(point(parsed(*near), "near"), r, QSizeF(s.x(), s.y()), screens);
    printJson(json::orderedObject(
        {{QStringLiteral("topLeft"), pointJson(a.topLeft)},
         {QStringLiteral("area"), a.area ? clipboardRectJson(*a.area) : QJsonValue(QJsonValue::Null)}}));
    return 0;
}

int panelSize(QStringList args)
{
    const bool kindFiltered = args.removeAll(QStringLiteral("--kind-filter")) > 0;
    if (args.size() != 1)
        bad(QStringLiteral("panel-size COUNT [--kind-filter]"));
    const double count = number(parsed(args[0]), double(kMaxBytes), "COUNT");
    if (count < 0 || count != std::floor(count))
        bad(QStringLiteral("COUNT: a whole number from 0"));
    const QSizeF size = qv::clipboard::PanelPlacement::contentSize(qsizetype(count), kindFiltered);
    printJson(QJsonArray{size.width(), size.height()});
    return 0;
}

int imageType(QStringList args)
{
    if (args.size() != 1)
        bad(QStringLiteral("image-type FILE"));
    QFile file(args[0]);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBytes) {
        // The file it works on, not the line: a failed operation.
        err(QStringLiteral("qvctl clipboard: file: unreadable or larger than 512 MiB"));
        return 1;
    }
    // The signature is all the type depends on.
    const auto type = ClipboardImageFormat::pasteboardType(file.read(16));
    out(type == ClipboardImageFormat::Type::png ? QStringLiteral("png") : QStringLiteral("tiff"));
    return 0;
}

}  // namespace

std::optional<QList<ClipboardItem>> clipboardItemsArgument(const QString& json)
{
    try {
        return itemsOf(parsed(json));
    } catch (const BadInput& e) {
        err(QStringLiteral("qvctl clipboard: ") + e.message);
        return std::nullopt;
    }
}

std::optional<ClipboardItem> clipboardItemArgument(const QString& json)
{
    try {
        return itemOf(parsed(json));
    } catch (const BadInput& e) {
        err(QStringLiteral("qvctl clipboard: ") + e.message);
        return std::nullopt;
    }
}

namespace {

const Verb kClipboardVerbs[] = {
    {"item",
     "PAYLOAD [--source-name N] [--language L]   {\"contentKey\", \"kind\", \"rowPreview\", \"searchableText\", "
     "\"byteSize\", \"isPastable\", \"hasPlainTextForm\", \"fullDescription\"}",
     [](const QStringList& args) { return item(args); }},
    {"merge", "ITEMS   the merged item as `item` prints it, or null",
     [](const QStringList& args) { return merge(args); }},
    {"looks-like-url", "TEXT   true or false", [](const QStringList& args) { return looksLikeURL(args); }},
    {"budget", "--physical BYTES [--budget BUDGET]   the effective size in bytes",
     [](const QStringList& args) { return budget(args); }},
    {"store", "SCRIPT.json   one line per step: {\"items\": [...], \"usedBytes\": N}",
     [](const QStringList& args) { return store(args); }},
    {"settings", "[--decode JSON] [--raw]   the record, validated unless --raw",
     [](const QStringList& args) { return clipboardSettings(args); }},
    {"filter", "--query Q ITEMS   the positions of the matching items",
     [](const QStringList& args) { return filter(args); }},
    {"shortcut-index", "KEYCODE   N or null", [](const QStringList& args) { return shortcutIndex(args); }},
    {"status-key", "KIND   the status line's key", [](const QStringList& args) { return statusKey(args); }},
    {"origin", "TOPLEFT SIZE [AREA]   [x, y]", [](const QStringList& args) { return origin(args); }},
    {"anchor", "--near P [--remembered P] --size S --screens SCREENS   {\"topLeft\": P, \"area\": AREA|null}",
     [](const QStringList& args) { return anchor(args); }},
    {"panel-size", "COUNT [--kind-filter]   [w, h], the panel's content size for COUNT listed items",
     [](const QStringList& args) { return panelSize(args); }},
    {"image-type", "FILE   \"png\" or \"tiff\", the type stored image bytes go out under",
     [](const QStringList& args) { return imageType(args); }},
};

}  // namespace

Subcommand clipboardSubcommand()
{
    return {"clipboard",
            "the clipboard history's items, store scripts, settings record and panel rules in compact JSON (formats: "
            "ClipboardCommands.cpp); the X11 clipboard, the panel and the module on the display",
            {kClipboardVerbs, clipboardX11Verbs()}};
}

}  // namespace qvctl
