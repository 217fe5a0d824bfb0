// qvctl explorer keymap, click-modifier, arrow-modifier, grid-cursor, drop-effect and favorites-reorder: how the
// content views read keys and clicks, move the grid's cursor and judge drops.
//
//   qvctl explorer keymap --key NAME [--mods MODS] --primary MODS --twins RULE [--text-field]
//        the action ("open", "moveSelection(up)", "jumpTo(a)"...) or "none"
//   qvctl explorer click-modifier [--mods MODS] --primary MODS        "none", "shift", "command" or null
//   qvctl explorer arrow-modifier --key NAME [--mods MODS] --primary MODS   "none", "shift", "primary" or null
//   qvctl explorer grid-cursor (--from I|--none) --key NAME (--horizontal COLUMNS|--vertical ROWS)
//        [--sections N,N...] --count N                                the index reached, or "none"
//   qvctl explorer drop-effect JSON   {"dragging":[PATH...],"onto","isDirectory","sourceVolume",
//        "destinationVolume","optionHeld"} (volumes may be null or missing)   move, copy or none
//   qvctl explorer favorites-reorder FROM DROP COUNT                  the index, or "none"
//   qvctl explorer grid-metrics MODE WIDTH HEIGHT LONGEST [--checkbox]
//        {"itemSize":{"width","height"},"spacing","lineSpacing","columns","rows"}; sizes may be inf or nan
// NAME is a key's case name (a, five, home, up, f5, keypadOne...); MODS a comma list of control, option, shift
// and command, empty for none; RULE universalFive or commandEverywhere. Bad arguments: a message and exit 2.

#include <QJsonArray>
#include <QJsonObject>

#include "BadInput.h"
#include "Commands.h"
#include "ExplorerCore/ArrowModifier.h"
#include "ExplorerCore/ClickModifier.h"
#include "ExplorerCore/DropRules.h"
#include "ExplorerCore/ExplorerGridMetrics.h"
#include "ExplorerCore/FavoritesReorder.h"
#include "ExplorerCore/GridCursor.h"
#include "ExplorerCore/KeyMap.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using namespace qv::explorer;
using qv::KeyCode;
using qv::ModifierCombo;

// Counts and indices of the verbs stay far below where any sum of them could overflow.
constexpr qint64 kExplorerInputNumberBound = qint64(1) << 40;

#define QV_KEY(name)                                                                                                   \
    {                                                                                                                  \
#name, KeyCode::name                                                                                           \
    }
constexpr std::pair<const char*, KeyCode> kKeyNames[] = {
    QV_KEY(a),
    QV_KEY(s),
    QV_KEY(d),
    QV_KEY(f),
    QV_KEY(h),
    QV_KEY(g),
    QV_KEY(z),
    QV_KEY(x),
    QV_KEY(c),
    QV_KEY(v),
    QV_KEY(b),
    QV_KEY(q),
    QV_KEY(w),
    QV_KEY(e),
    QV_KEY(r),
    QV_KEY(y),
    QV_KEY(t),
    QV_KEY(o),
    QV_KEY(u),
    QV_KEY(i),
    QV_KEY(p),
    QV_KEY(l),
    QV_KEY(j),
    QV_KEY(k),
    QV_KEY(n),
    QV_KEY(m),
    QV_KEY(one),
    QV_KEY(two),
    QV_KEY(three),
    QV_KEY(four),
    QV_KEY(six),
    QV_KEY(five),
    QV_KEY(nine),
    QV_KEY(seven),
    QV_KEY(eight),
    QV_KEY(zero),
    QV_KEY(equal),
    QV_KEY(minus),
    QV_KEY(rightBracket),
    QV_KEY(leftBracket),
    QV_KEY(quote),
    QV_KEY(semicolon),
    QV_KEY(backslash),
    QV_KEY(comma),
    QV_KEY(slash),
    QV_KEY(period),
    QV_KEY(grave),
    QV_KEY(enter),
    QV_KEY(tab),
    QV_KEY(space),
    QV_KEY(backspace),
    QV_KEY(escape),
    QV_KEY(home),
    QV_KEY(pageUp),
    QV_KEY(forwardDelete),
    QV_KEY(end),
    QV_KEY(pageDown),
    QV_KEY(left),
    QV_KEY(right),
    QV_KEY(down),
    QV_KEY(up),
    QV_KEY(f5),
    QV_KEY(f6),
    QV_KEY(f7),
    QV_KEY(f3),
    QV_KEY(f8),
    QV_KEY(f9),
    QV_KEY(f11),
    QV_KEY(f10),
    QV_KEY(f12),
    QV_KEY(f4),
    QV_KEY(f2),
    QV_KEY(f1),
    QV_KEY(keypadDecimal),
    QV_KEY(keypadMultiply),
    QV_KEY(keypadPlus),
    QV_KEY(keypadClear),
    QV_KEY(keypadDivide),
    QV_KEY(keypadEnter),
    QV_KEY(keypadMinus),
    QV_KEY(keypadEquals),
    QV_KEY(keypadZero),
    QV_KEY(keypadOne),
    QV_KEY(keypadTwo),
    QV_KEY(keypadThree),
    QV_KEY(keypadFour),
    QV_KEY(keypadFive),
    QV_KEY(keypadSix),
    QV_KEY(keypadSeven),
    QV_KEY(keypadEight),
    QV_KEY(keypadNine),
};
#undef QV_KEY
static_assert(std::size(kKeyNames) == qv::kKeyCodeRows.size(), "every key has a name");

KeyCode keyNamed(const std::optional<QString>& name)
{
    if (!name)
        bad(QStringLiteral("--key is required"));
    for (const auto& [text, key] : kKeyNames)
        if (*name == QLatin1StringView(text))
            return key;
    bad(QStringLiteral("no key named %1").arg(*name));
}

ModifierCombo modifiers(const std::optional<QString>& list)
{
    ModifierCombo combo;
    if (!list)
        return combo;
    for (const QString& name : list->split(u',', Qt::SkipEmptyParts)) {
        if (name == u"control")
            combo.insert(ModifierCombo::control);
        else if (name == u"option")
            combo.insert(ModifierCombo::option);
        else if (name == u"shift")
            combo.insert(ModifierCombo::shift);
        else if (name == u"command")
            combo.insert(ModifierCombo::command);
        else
            bad(QStringLiteral("no modifier named %1").arg(name));
    }
    return combo;
}

ModifierCombo primaryOf(QStringList& args)
{
    const auto primary = takeOption(args, "--primary");
    if (!primary)
        bad(QStringLiteral("--primary is required"));
    return modifiers(primary);
}

qint64 whole(const QString& text, const char* what)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok || n < -kExplorerInputNumberBound || n > kExplorerInputNumberBound)
        bad(QStringLiteral("%1: a whole number within ±%2")
                .arg(QLatin1StringView(what))
                .arg(kExplorerInputNumberBound));
    return n;
}

void noneLeft(const QStringList& args)
{
    if (!args.isEmpty())
        bad(QStringLiteral("unexpected: %1").arg(args.join(u' ')));
}

template <class E>
void printOptional(const std::optional<E>& value)
{
    printJson(value ? QJsonValue(qv::rawString(*value)) : QJsonValue(QJsonValue::Null));
}

int keymap(QStringList args)
{
    const bool textField = args.removeAll(QStringLiteral("--text-field")) > 0;
    const KeyCode key = keyNamed(takeOption(args, "--key"));
    const ModifierCombo mods = modifiers(takeOption(args, "--mods"));
    const ModifierCombo primary = primaryOf(args);
    const auto twinsName = takeOption(args, "--twins");
    const auto twins = twinsName ? qv::enumFromString<qv::TwinRule>(*twinsName) : std::nullopt;
    if (!twins)
        bad(QStringLiteral("--twins takes universalFive or commandEverywhere"));
    noneLeft(args);
    const auto action = KeyMap::action(key, mods, primary, *twins, textField);
    out(action ? action->text() : QStringLiteral("none"));
    return 0;
}

int gridCursor(QStringList args)
{
    const bool none = args.removeAll(QStringLiteral("--none")) > 0;
    const auto fromText = takeOption(args, "--from");
    if (none == fromText.has_value())
        bad(QStringLiteral("give one of --from I and --none"));
    const KeyCode key = keyNamed(takeOption(args, "--key"));
    const auto columns = takeOption(args, "--horizontal");
    const auto rows = takeOption(args, "--vertical");
    if (columns.has_value() == rows.has_value())
        bad(QStringLiteral("give one of --horizontal COLUMNS and --vertical ROWS"));
    QList<qsizetype> sections;
    if (const auto list = takeOption(args, "--sections"))
        for (const QString& size : list->split(u',', Qt::SkipEmptyParts))
            sections.append(whole(size, "--sections"));
    const auto countText = takeOption(args, "--count");
    if (!countText)
        bad(QStringLiteral("--count is required"));
    noneLeft(args);
    const GridFlow flow = columns ? GridFlow{GridFlow::Horizontal{whole(*columns, "--horizontal"), sections}}
                                  : GridFlow{GridFlow::Vertical{whole(*rows, "--vertical"), sections}};
    const auto from = fromText ? std::optional<qsizetype>(whole(*fromText, "--from")) : std::nullopt;
    const auto next = GridCursor::nextIndex(from, key, flow, whole(*countText, "--count"));
    out(next ? QString::number(*next) : QStringLiteral("none"));
    return 0;
}

std::optional<QString> optionalText(const QJsonObject& o, const char* name)
{
    const QJsonValue v = o.value(QLatin1StringView(name));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        bad(QStringLiteral("%1: a string or null").arg(QLatin1StringView(name)));
    return v.toString();
}

bool explorerInputFlag(const QJsonObject& o, const char* name)
{
    const QJsonValue v = o.value(QLatin1StringView(name));
    if (!v.isBool())
        bad(QStringLiteral("%1: true or false").arg(QLatin1StringView(name)));
    return v.toBool();
}

int dropEffect(const QStringList& args)
{
    if (args.size() != 1)
        bad(QStringLiteral("drop-effect takes one JSON object"));
    const QJsonValue json = parsed(args[0]);
    if (!json.isObject())
        bad(QStringLiteral("drop-effect takes one JSON object"));
    const QJsonObject o = json.toObject();
    if (!o.value(u"dragging").isArray() || !o.value(u"onto").isString())
        bad(QStringLiteral("\"dragging\" is a list of paths and \"onto\" a path"));
    QStringList dragging;
    for (const QJsonValue& v : o.value(u"dragging").toArray()) {
        if (!v.isString())
            bad(QStringLiteral("\"dragging\" is a list of paths"));
        dragging.append(v.toString());
    }
    out(qv::rawString(DropRules::effect(dragging, o.value(u"onto").toString(), explorerInputFlag(o, "isDirectory"),
                                        optionalText(o, "sourceVolume"), optionalText(o, "destinationVolume"),
                                        explorerInputFlag(o, "optionHeld"))));
    return 0;
}

double size(const QString& text, const char* what)
{
    bool ok = false;
    const double n = text.toDouble(&ok);  // "inf" and "nan" too: the metrics' own rules take them
    if (!ok)
        bad(QStringLiteral("%1: a number").arg(QLatin1StringView(what)));
    return n;
}

int gridMetrics(QStringList args)
{
    const bool checkbox = args.removeAll(QStringLiteral("--checkbox")) > 0;
    if (args.size() != 4)
        bad(QStringLiteral("grid-metrics takes MODE WIDTH HEIGHT LONGEST [--checkbox]"));
    const auto mode = qv::enumFromString<ViewMode>(args[0]);
    if (!mode)
        bad(QStringLiteral("no view mode named %1").arg(args[0]));
    const auto m = ExplorerGridMetrics::compute(*mode, size(args[1], "WIDTH"), size(args[2], "HEIGHT"),
                                                size(args[3], "LONGEST"), checkbox);
    printJson(qv::json::orderedObject(
        {{QStringLiteral("itemSize"), qv::json::orderedObject({{QStringLiteral("width"), m.itemSize.width()},
                                                               {QStringLiteral("height"), m.itemSize.height()}})},
         {QStringLiteral("spacing"), m.spacing},
         {QStringLiteral("lineSpacing"), m.lineSpacing},
         {QStringLiteral("columns"), double(m.columns)},
         {QStringLiteral("rows"), double(m.rows)}}));
    return 0;
}

int explorerClickModifier(QStringList args)
{
    const ModifierCombo mods = modifiers(takeOption(args, "--mods"));
    const ModifierCombo primary = primaryOf(args);
    noneLeft(args);
    printOptional(forClick(mods, primary));
    return 0;
}

int explorerArrowModifier(QStringList args)
{
    const KeyCode key = keyNamed(takeOption(args, "--key"));
    const ModifierCombo mods = modifiers(takeOption(args, "--mods"));
    const ModifierCombo primary = primaryOf(args);
    noneLeft(args);
    printOptional(forArrow(key, mods, primary));
    return 0;
}

int explorerFavoritesReorder(const QStringList& args)
{
    if (args.size() != 3)
        bad(QStringLiteral("favorites-reorder takes FROM DROP COUNT"));
    const auto index =
        FavoritesReorder::destinationIndex(whole(args[0], "FROM"), whole(args[1], "DROP"), whole(args[2], "COUNT"));
    out(index ? QString::number(*index) : QStringLiteral("none"));
    return 0;
}

const Verb kExplorerInputVerbs[] = {
    {"keymap",
     "--key NAME [--mods MODS] --primary MODS --twins RULE [--text-field]   the action (\"open\", "
     "\"moveSelection(up)\", \"jumpTo(a)\"...) or \"none\"",
     [](const QStringList& args) { return keymap(args); }},
    {"click-modifier", "[--mods MODS] --primary MODS   \"none\", \"shift\", \"command\" or null",
     [](const QStringList& args) { return explorerClickModifier(args); }},
    {"arrow-modifier", "--key NAME [--mods MODS] --primary MODS   \"none\", \"shift\", \"primary\" or null",
     [](const QStringList& args) { return explorerArrowModifier(args); }},
    {"grid-cursor",
     "(--from I|--none) --key NAME (--horizontal COLUMNS|--vertical ROWS) [--sections N,N...] --count N   "
     "the index reached, or \"none\"",
     [](const QStringList& args) { return gridCursor(args); }},
    {"drop-effect",
     "JSON   {\"dragging\":[PATH...],\"onto\",\"isDirectory\",\"sourceVolume\",\"destinationVolume\","
     "\"optionHeld\"}: move, copy or none",
     dropEffect},
    {"favorites-reorder", "FROM DROP COUNT   the index, or \"none\"", explorerFavoritesReorder},
    {"grid-metrics",
     "MODE WIDTH HEIGHT LONGEST [--checkbox]   "
     "{\"itemSize\":{\"width\",\"height\"},\"spacing\",\"lineSpacing\",\"columns\",\"rows\"}; sizes may "
     "be inf or nan",
     [](const QStringList& args) { return gridMetrics(args); }},
};

}  // namespace

VerbTable explorerInputVerbs()
{
    return kExplorerInputVerbs;
}

}  // namespace qvctl
