// qvctl switcher: the keyboard switcher's model without a display. Arguments and answers are compact JSON.
//
//   qvctl switcher entries WINDOWS [--snapshots SNAPSHOTS] [--mode windows|applications] [--options OPTIONS]
//       [ENTRY...]: the windows mode's entries (windows and snap groups) or the applications mode's, of the
//       windows WINDOWS ([WINDOW...], most recent first) under OPTIONS (default: hidden applications off,
//       minimised windows on) and the group snapshots SNAPSHOTS ([{"id", "layoutID", "windowIDs"}...])
//   qvctl switcher session SCRIPT.json
//       replays a session, one line per step: {"output": OUTPUT, "state": {"isOpen", "selection", "mode"}}
//   qvctl switcher decide KEY MODS [--bindings BINDINGS]    {"consume": BINDING} or "passThrough"
//   qvctl switcher release PREVIOUS CURRENT WATCHING        true or false
//   qvctl switcher watched BINDING                          the modifiers whose release ends the session
//   qvctl switcher escape KEY MODS --open|--closed          true or false
//   qvctl switcher settings [--decode JSON] [--raw]
//       the record under "switcher.settings" in the suite domain, or the one JSON decodes to; validated unless
//       --raw. Its decoding and validation lines go to standard error.
//   qvctl switcher tap [--bindings BINDINGS]
//       the keyboard capture on the display, until killed (formats: SwitcherTapCommands.cpp)
//   qvctl switcher propose KEY MODS --replacing BINDING [--bindings BINDINGS]
//       the shortcut recorder's verdict over BINDINGS (default: the default bindings): {"accepted": BINDINGS},
//       {"duplicate": BINDING}, "rejectedNoModifier" or "rejectedReservedBySystem"
//   qvctl switcher run [--panel-delay-ms N]
//       the switcher module on the display over the suite domain's settings, with the agent's window services,
//       until killed (N: 0 ... 60000, default 150). One line per event: {"capture": {"hotkey": BINDING}|"release"|
//       "escape"|{"timeouts": N}|{"refused": BINDING}}, {"output": OUTPUT}, {"activated": ENTRY},
//       {"panel": {"shown": [x, y, width, height], "cells": N}} or {"panel": "hidden"} (root pixels) and
//       {"thumbnails": N}. "running" goes to stderr once the module runs; a module that cannot start prints
//       {"startFailed": MESSAGE} (exit 1).
//
// KEY is a virtual key number (0 ... 65535; one without a key is passed through and is no Escape); MODS, PREVIOUS,
// CURRENT and WATCHING are modifier bits as stored (control 1, option 2, shift 4, command 8; 0 ... 255). BINDING
// and BINDINGS are bindings in their stored form. A WINDOW is {"number": N|null, "pid": N, "token": N, "title": S,
// "app": S, "bundleID": S, "subrole": S|null, "frame": [x, y, width, height], "flags": ["resizable", "minimized",
// "currentSpace", "hiddenApp"]}; members left out take null, 0, -1 (no element), "", "", "", null, [0, 0, 0, 0]
// and []. An ENTRY is {"window": WINDOW}, {"application": {"bundleID", "name", "windowCount"}} or {"group": {"id",
// "layoutID", "windows": [WINDOW...]}}.
//
// A session script is {"steps": [STEP...]}, a STEP {"input": INPUT, "entries": [ENTRY...]}, where a step without
// "entries" keeps the previous step's list (at first none). INPUT is {"hotkey": {"reverse": B, "mode": M}},
// {"hover": I}, {"click": I}, {"close": I}, {"minimize": I}, "modifierReleased" or "escape". OUTPUT is
// {"showPanel": {"entries": [ENTRY...], "selected": N}}, {"select": N}, {"activate": ENTRY}, {"closeWindow": ENTRY},
// "none" or "dismiss"; "mode" in the state is null when the session is closed.
//
// Numbers are bounded: window numbers 0 ... 2^32 - 1, pids and indices 32-bit, tokens 64-bit, coordinates within
// ±1,000,000,000, scripts up to 16 MiB. Bad input: a message and exit 2.

#include <cmath>
#include <memory>
#include <optional>
#include <variant>

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

#include "Commands.h"
#include "ModuleHost.h"
#include "PlatformGSettings/GSettingsDomainDefaults.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/System/DirectSystemSettingController.h"
#include "QuorvelleUI/ModuleServices.h"
#include "QuorvelleUI/WindowThumbnailGrid.h"
#include "Switcher/EntryFilter.h"
#include "Switcher/EventTapCapture.h"
#include "Switcher/HotkeyCapture.h"
#include "Switcher/SwitcherBindingRecorder.h"
#include "Switcher/SwitcherPanel.h"
#include "Switcher/SwitcherSession.h"
#include "Switcher/SwitcherSettings.h"
#include "SwitcherX11/SwitcherModuleFactory.h"
#include "SwitcherX11/X11TapPort.h"
#include "Verbs.h"
#include "WindowKit/GroupProviderRegistry.h"
#include "WindowKit/TimerDelayScheduler.h"
#include "WindowKit/WindowEventHub.h"
#include "WindowKit/WindowGroupSnapshot.h"
#include "WindowKit/WindowRegistry.h"
#include "WindowKit/WindowRegistryFeeder.h"
#include "WindowKitThumbnails/ThumbnailCache.h"
#include "WindowKitX11/ApplicationIcons.h"
#include "WindowKitX11/ScreenCaptureThumbnails.h"
#include "WindowKitX11/ScreenFrames.h"
#include "WindowKitX11/X11ActivationSource.h"
#include "WindowKitX11/X11WindowObserver.h"
#include "WindowKitX11/X11WindowService.h"

namespace qvctl {

namespace {

using namespace qv::switcher;
using qv::windowkit::RegisteredWindow;
using qv::windowkit::WindowGroupSnapshot;
using qv::windowkit::WindowHandle;
namespace json = qv::json;

constexpr double kCoordinateBound = 1'000'000'000;

int switcherFail(const QString& message)
{
    err(QStringLiteral("qvctl switcher: ") + message);
    return 2;
}

/// The value of an option "--name VALUE" anywhere in `args`, removing both; absent when not given.
std::optional<QString> switcherTakeOption(QStringList& args, const char* name, bool& missingValue)
{
    const qsizetype i = args.indexOf(QLatin1String(name));
    if (i < 0)
        return std::nullopt;
    if (i + 1 >= args.size()) {
        missingValue = true;
        return std::nullopt;
    }
    const QString value = args[i + 1];
    args.remove(i, 2);
    return value;
}

bool takeFlag(QStringList& args, const char* name)
{
    return args.removeAll(QLatin1String(name)) > 0;
}

// ---- windows, snapshots and entries

QJsonValue switcherOptionalText(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QJsonValue windowJson(const RegisteredWindow& w)
{
    QJsonArray flags;
    if (w.isResizable)
        flags.append(QStringLiteral("resizable"));
    if (w.isMinimized)
        flags.append(QStringLiteral("minimized"));
    if (w.isOnCurrentSpace)
        flags.append(QStringLiteral("currentSpace"));
    if (w.isHiddenApp)
        flags.append(QStringLiteral("hiddenApp"));
    return json::orderedObject({
        {QStringLiteral("number"), w.handle.id ? QJsonValue(qint64(*w.handle.id)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("pid"), w.handle.ownerPID},
        {QStringLiteral("token"), w.handle.axToken},
        {QStringLiteral("title"), w.title},
        {QStringLiteral("app"), w.appName},
        {QStringLiteral("bundleID"), w.appBundleID},
        {QStringLiteral("subrole"), switcherOptionalText(w.subrole)},
        {QStringLiteral("frame"), QJsonArray{w.frame.x(), w.frame.y(), w.frame.width(), w.frame.height()}},
        {QStringLiteral("flags"), flags},
    });
}

QJsonValue entryJson(const SwitcherEntry& entry)
{
    return std::visit(
        qv::overloaded{
            [](const SwitcherEntry::Window& w) {
                return json::orderedObject({{QStringLiteral("window"), windowJson(w.window)}});
            },
            [](const SwitcherEntry::Application& a) {
                return json::orderedObject(
                    {{QStringLiteral("application"),
                      json::orderedObject({{QStringLiteral("bundleID"), a.bundleID},
                                           {QStringLiteral("name"), a.name},
                                           {QStringLiteral("windowCount"), qint64(a.windowCount)}})}});
            },
            [](const SwitcherEntry::Group& g) {
                QJsonArray windows;
                for (const RegisteredWindow& w : g.windows)
                    windows.append(windowJson(w));
                return json::orderedObject(
                    {{QStringLiteral("group"), json::orderedObject({{QStringLiteral("id"), g.id},
                                                                    {QStringLiteral("layoutID"), g.layoutID},
                                                                    {QStringLiteral("windows"), windows}})}});
            },
        },
        entry.value);
}

QJsonArray entriesJson(const QList<SwitcherEntry>& entries)
{
    QJsonArray array;
    for (const SwitcherEntry& e : entries)
        array.append(entryJson(e));
    return array;
}

/// A member decoded strictly when present; `fallback` when absent.
template <class T>
json::Decoded<T> optionalMember(const QJsonObject& o, QStringView key, T fallback)
{
    if (!o.contains(key))
        return fallback;
    return json::member<T>(o, key);
}

json::Decoded<QRectF> frameValue(const QJsonValue& v)
{
    const QJsonArray a = v.toArray();
    if (!v.isArray() || a.size() != 4)
        return qv::Unexpected(json::DecodeError{QStringLiteral("'frame': esperava [x, y, largura, altura]")});
    double n[4];
    for (int i = 0; i < 4; ++i) {
        const double d = a[i].toDouble(std::nan(""));
        if (!a[i].isDouble() || !std::isfinite(d) || std::abs(d) > kCoordinateBound)
            return qv::Unexpected(json::DecodeError{QStringLiteral("'frame': número fora do intervalo")});
        n[i] = d;
    }
    return QRectF(n[0], n[1], n[2], n[3]);
}

json::Decoded<RegisteredWindow> windowValue(const QJsonValue& v)
{
    if (!v.isObject())
        return qv::Unexpected(json::typeMismatch("objeto", v));
    const QJsonObject o = v.toObject();
    RegisteredWindow w;
    auto number = optionalMember<std::optional<quint32>>(o, u"number", std::nullopt);
    auto pid = optionalMember<qint32>(o, u"pid", 0);
    auto token = optionalMember<qint64>(o, u"token", WindowHandle::noAXElement);
    auto title = optionalMember<QString>(o, u"title", {});
    auto app = optionalMember<QString>(o, u"app", {});
    auto bundleID = optionalMember<std::optional<QString>>(o, u"bundleID", std::nullopt);
    auto subrole = optionalMember<std::optional<QString>>(o, u"subrole", std::nullopt);
    auto flags = optionalMember<QStringList>(o, u"flags", {});
    for (const json::DecodeError* e :
         {number ? nullptr : &number.error(), pid ? nullptr : &pid.error(), token ? nullptr : &token.error(),
          title ? nullptr : &title.error(), app ? nullptr : &app.error(), bundleID ? nullptr : &bundleID.error(),
          subrole ? nullptr : &subrole.error(), flags ? nullptr : &flags.error()})
        if (e)
            return qv::Unexpected(*e);
    if (o.contains(u"frame")) {
        auto frame = frameValue(o.value(u"frame"));
        if (!frame)
            return qv::Unexpected(frame.error());
        w.frame = *frame;
    }
    w.handle = WindowHandle(*number, *pid, *token);
    w.title = *title;
    w.appName = *app;
    w.appBundleID = bundleID->value_or(QString());
    w.subrole = *subrole;
    for (const QString& flag : *flags) {
        if (flag == u"resizable")
            w.isResizable = true;
        else if (flag == u"minimized")
            w.isMinimized = true;
        else if (flag == u"currentSpace")
            w.isOnCurrentSpace = true;
        else if (flag == u"hiddenApp")
            w.isHiddenApp = true;
        else
            return qv::Unexpected(json::DecodeError{QStringLiteral("marca desconhecida '%1'").arg(flag)});
    }
    return w;
}

template <class T, class F>
json::Decoded<QList<T>> listValue(const QJsonValue& v, F element)
{
    if (!v.isArray())
        return qv::Unexpected(json::typeMismatch("lista", v));
    QList<T> list;
    const QJsonArray a = v.toArray();
    for (qsizetype i = 0; i < a.size(); ++i) {
        auto e = element(a[i]);
        if (!e)
            return qv::Unexpected(json::DecodeError{QStringLiteral("item %1: %2").arg(i).arg(e.error().description)});
        list.append(std::move(*e));
    }
    return list;
}

json::Decoded<WindowGroupSnapshot> snapshotValue(const QJsonValue& v)
{
    if (!v.isObject())
        return qv::Unexpected(json::typeMismatch("objeto", v));
    const QJsonObject o = v.toObject();
    auto id = json::member<qint32>(o, u"id");
    if (!id)
        return qv::Unexpected(id.error());
    auto layout = optionalMember<QString>(o, u"layoutID", {});
    if (!layout)
        return qv::Unexpected(layout.error());
    auto numbers = json::member<QList<quint32>>(o, u"windowIDs");
    if (!numbers)
        return qv::Unexpected(numbers.error());
    return WindowGroupSnapshot{*id, *layout, *numbers, QRectF()};
}

json::Decoded<SwitcherEntry> entryValue(const QJsonValue& v)
{
    const QJsonObject o = v.toObject();
    if (!v.isObject() || o.size() != 1)
        return qv::Unexpected(
            json::DecodeError{QStringLiteral("esperava {\"window\"}, {\"application\"} ou {\"group\"}")});
    const QString kind = o.begin().key();
    const QJsonValue body = o.begin().value();
    if (kind == u"window") {
        auto w = windowValue(body);
        if (!w)
            return qv::Unexpected(w.error());
        return SwitcherEntry{SwitcherEntry::Window{*w}};
    }
    const QJsonObject b = body.toObject();
    if (kind == u"application" && body.isObject()) {
        auto bundleID = json::member<QString>(b, u"bundleID");
        auto name = optionalMember<QString>(b, u"name", {});
        auto count = optionalMember<qint32>(b, u"windowCount", 0);
        if (!bundleID || !name || !count || *count < 0)
            return qv::Unexpected(json::DecodeError{QStringLiteral("aplicativo inválido")});
        return SwitcherEntry{SwitcherEntry::Application{*bundleID, *name, *count}};
    }
    if (kind == u"group" && body.isObject()) {
        auto id = json::member<qint32>(b, u"id");
        auto layout = optionalMember<QString>(b, u"layoutID", {});
        if (!id || !layout)
            return qv::Unexpected(json::DecodeError{QStringLiteral("grupo inválido")});
        auto windows = listValue<RegisteredWindow>(b.value(u"windows"), windowValue);
        if (!windows)
            return qv::Unexpected(windows.error());
        return SwitcherEntry{SwitcherEntry::Group{*id, *layout, *windows}};
    }
    return qv::Unexpected(json::DecodeError{QStringLiteral("entrada desconhecida '%1'").arg(kind)});
}

std::optional<SwitcherMode> modeArg(const QString& text)
{
    return qv::enumFromString<SwitcherMode>(text);
}

int entries(const QStringList& a)
{
    QStringList args = a;
    bool missing = false;
    const auto snapshotsText = switcherTakeOption(args, "--snapshots", missing);
    const auto modeText = switcherTakeOption(args, "--mode", missing);
    const auto optionsText = switcherTakeOption(args, "--options", missing);
    if (missing || args.size() != 1)
        return switcherFail(QStringLiteral("entries takes WINDOWS and options with a value"));
    const auto windowsJson = parseJson(args[0]);
    if (!windowsJson)
        return switcherFail(QStringLiteral("WINDOWS is no JSON"));
    const auto windows = listValue<RegisteredWindow>(*windowsJson, windowValue);
    if (!windows)
        return switcherFail(QStringLiteral("WINDOWS: ") + windows.error().description);
    QList<WindowGroupSnapshot> snapshots;
    if (snapshotsText) {
        const auto v = parseJson(*snapshotsText);
        auto decoded =
            v ? listValue<WindowGroupSnapshot>(*v, snapshotValue)
              : json::Decoded<QList<WindowGroupSnapshot>>(qv::Unexpected(json::DecodeError{QStringLiteral("no JSON")}));
        if (!decoded)
            return switcherFail(QStringLiteral("SNAPSHOTS: ") + decoded.error().description);
        snapshots = *decoded;
    }
    const std::optional<SwitcherMode> mode = modeText ? modeArg(*modeText) : SwitcherMode::windows;
    if (!mode)
        return switcherFail(QStringLiteral("unknown mode"));
    EntryFilterOptions options = SwitcherSettings{}.filter;
    if (optionsText) {
        const auto decoded = json::decodeBytes<EntryFilterOptions>(optionsText->toUtf8());
        if (!decoded)
            return switcherFail(QStringLiteral("OPTIONS: ") + decoded.error().description);
        options = *decoded;
    }
    if (*mode == SwitcherMode::applications)
        printJson(entriesJson(EntryFilter::applications(*windows, options)));
    else
        printJson(entriesJson(SwitcherEntry::groupEntries(snapshots, EntryFilter::eligible(*windows, options))));
    return 0;
}

// ---- session scripts

std::optional<SessionInput> inputValue(const QJsonValue& v)
{
    if (v == QJsonValue(QStringLiteral("modifierReleased")))
        return sessioninput::ModifierReleased{};
    if (v == QJsonValue(QStringLiteral("escape")))
        return sessioninput::Escape{};
    const QJsonObject o = v.toObject();
    if (!v.isObject() || o.size() != 1)
        return std::nullopt;
    const QString kind = o.begin().key();
    if (kind == u"hotkey") {
        const QJsonObject h = o.begin().value().toObject();
        const auto reverse = json::member<bool>(h, u"reverse");
        const auto mode = json::member<SwitcherMode>(h, u"mode");
        if (!reverse || !mode)
            return std::nullopt;
        return sessioninput::Hotkey{*reverse, *mode};
    }
    const auto index = json::decode<qint32>(o.begin().value());
    if (!index)
        return std::nullopt;
    if (kind == u"hover")
        return sessioninput::Hover{*index};
    if (kind == u"click")
        return sessioninput::Click{*index};
    if (kind == u"close")
        return sessioninput::Close{*index};
    if (kind == u"minimize")
        return sessioninput::Minimize{*index};
    return std::nullopt;
}

QJsonValue outputJson(const SessionOutput& output)
{
    namespace o = sessionoutput;
    return std::visit(qv::overloaded{
                          [](const o::ShowPanel& s) -> QJsonValue {
                              return json::orderedObject(
                                  {{QStringLiteral("showPanel"),
                                    json::orderedObject({{QStringLiteral("entries"), entriesJson(s.entries)},
                                                         {QStringLiteral("selected"), qint64(s.selected)}})}});
                          },
                          [](const o::Select& s) -> QJsonValue {
                              return QJsonObject{{QStringLiteral("select"), qint64(s.index)}};
                          },
                          [](const o::Activate& a) -> QJsonValue {
                              return json::orderedObject({{QStringLiteral("activate"), entryJson(a.entry)}});
                          },
                          [](const o::CloseWindow& c) -> QJsonValue {
                              return json::orderedObject({{QStringLiteral("closeWindow"), entryJson(c.entry)}});
                          },
                          [](const o::None&) -> QJsonValue { return QStringLiteral("none"); },
                          [](const o::Dismiss&) -> QJsonValue { return QStringLiteral("dismiss"); },
                      },
                      output);
}

int session(const QStringList& a)
{
    if (a.size() != 1)
        return switcherFail(QStringLiteral("session takes SCRIPT.json"));
    const auto script = readJsonFile(QStringLiteral("switcher"), a[0]);
    if (!script)
        return 2;
    const QJsonValue steps = script->toObject().value(u"steps");
    if (!script->isObject() || !steps.isArray())
        return switcherFail(QStringLiteral("bad script: no \"steps\""));
    SwitcherSession machine;
    QList<SwitcherEntry> entries;
    qsizetype number = 0;
    for (const QJsonValue& step : steps.toArray()) {
        const QJsonObject s = step.toObject();
        const auto input = inputValue(s.value(u"input"));
        if (!step.isObject() || !input)
            return switcherFail(QStringLiteral("step %1: bad input").arg(number));
        if (s.contains(u"entries")) {
            auto list = listValue<SwitcherEntry>(s.value(u"entries"), entryValue);
            if (!list)
                return switcherFail(QStringLiteral("step %1: entries: %2").arg(number).arg(list.error().description));
            entries = *list;
        }
        const SessionOutput output = machine.handle(*input, entries);
        const auto mode = machine.mode();
        printJson(json::orderedObject(
            {{QStringLiteral("output"), outputJson(output)},
             {QStringLiteral("state"),
              json::orderedObject({{QStringLiteral("isOpen"), machine.isOpen()},
                                   {QStringLiteral("selection"), qint64(machine.selection())},
                                   {QStringLiteral("mode"),
                                    mode ? QJsonValue(qv::rawString(*mode)) : QJsonValue(QJsonValue::Null)}})}}));
        ++number;
    }
    return 0;
}

// ---- bindings and decisions

std::optional<qv::ModifierCombo> modifiersArg(const QString& text)
{
    const auto v = parseJson(text);
    if (!v)
        return std::nullopt;
    auto m = json::decode<qv::ModifierCombo>(*v);
    return m ? std::optional(*m) : std::nullopt;
}

/// A key number; `std::nullopt` inside means a number that names no key.
std::optional<std::optional<qv::KeyCode>> keyArg(const QString& text)
{
    const auto v = parseJson(text);
    if (!v)
        return std::nullopt;
    const auto raw = json::decode<quint16>(*v);
    if (!raw)
        return std::nullopt;
    return qv::enumFromRaw<qv::KeyCode>(*raw);
}

int decide(const QStringList& a)
{
    QStringList args = a;
    bool missing = false;
    const auto bindingsText = switcherTakeOption(args, "--bindings", missing);
    if (missing || args.size() != 2)
        return switcherFail(QStringLiteral("decide takes KEY MODS [--bindings BINDINGS]"));
    const auto key = keyArg(args[0]);
    const auto modifiers = modifiersArg(args[1]);
    if (!key || !modifiers)
        return switcherFail(QStringLiteral("bad KEY or MODS"));
    QList<SwitcherBinding> bindings = HotkeyCapture::defaultBindings();
    if (bindingsText) {
        const auto decoded = json::decodeBytes<QList<SwitcherBinding>>(bindingsText->toUtf8());
        if (!decoded)
            return switcherFail(QStringLiteral("BINDINGS: ") + decoded.error().description);
        bindings = *decoded;
    }
    const TapDecision decision =
        *key ? HotkeyCapture::decide(**key, *modifiers, bindings) : TapDecision(tapdecision::PassThrough{});
    if (const auto* consume = std::get_if<tapdecision::Consume>(&decision))
        printJson(QJsonObject{{QStringLiteral("consume"), consume->binding.toJson()}});
    else
        printJson(QStringLiteral("passThrough"));
    return 0;
}

int release(const QStringList& a)
{
    if (a.size() != 3)
        return switcherFail(QStringLiteral("release takes PREVIOUS CURRENT WATCHING"));
    const auto previous = modifiersArg(a[0]);
    const auto current = modifiersArg(a[1]);
    const auto watching = modifiersArg(a[2]);
    if (!previous || !current || !watching)
        return switcherFail(QStringLiteral("bad modifiers"));
    printJson(HotkeyCapture::releaseDetected(*previous, *current, *watching));
    return 0;
}

int watched(const QStringList& a)
{
    if (a.size() != 1)
        return switcherFail(QStringLiteral("watched takes BINDING"));
    const auto binding = json::decodeBytes<SwitcherBinding>(a[0].toUtf8());
    if (!binding)
        return switcherFail(QStringLiteral("BINDING: ") + binding.error().description);
    printJson(HotkeyCapture::watchedModifiers(*binding).toJson());
    return 0;
}

int escape(const QStringList& a)
{
    QStringList args = a;
    const bool open = takeFlag(args, "--open");
    const bool closed = takeFlag(args, "--closed");
    if (args.size() != 2 || open == closed)
        return switcherFail(QStringLiteral("escape takes KEY MODS and one of --open, --closed"));
    const auto key = keyArg(args[0]);
    const auto modifiers = modifiersArg(args[1]);
    if (!key || !modifiers)
        return switcherFail(QStringLiteral("bad KEY or MODS"));
    printJson(*key && HotkeyCapture::consumesEscape(**key, *modifiers, open));
    return 0;
}

// ---- the recorder's verdict

int proposeBinding(const QStringList& a)
{
    QStringList args = a;
    bool missing = false;
    const auto replacingText = switcherTakeOption(args, "--replacing", missing);
    const auto bindingsText = switcherTakeOption(args, "--bindings", missing);
    if (missing || !replacingText || args.size() != 2)
        return switcherFail(QStringLiteral("propose takes KEY MODS --replacing BINDING [--bindings BINDINGS]"));
    const auto key = keyArg(args[0]);
    const auto modifiers = modifiersArg(args[1]);
    if (!key || !*key || !modifiers)
        return switcherFail(QStringLiteral("bad KEY or MODS"));
    const auto replacing = json::decodeBytes<SwitcherBinding>(replacingText->toUtf8());
    if (!replacing)
        return switcherFail(QStringLiteral("BINDING: ") + replacing.error().description);
    QList<SwitcherBinding> bindings = HotkeyCapture::defaultBindings();
    if (bindingsText) {
        const auto decoded = json::decodeBytes<QList<SwitcherBinding>>(bindingsText->toUtf8());
        if (!decoded)
            return switcherFail(QStringLiteral("BINDINGS: ") + decoded.error().description);
        bindings = *decoded;
    }
    const SwitcherBindingProposal verdict = SwitcherBindingRecorder::propose(**key, *modifiers, *replacing, bindings);
    std::visit(qv::overloaded{
                   [](const bindingproposal::Accepted& accepted) {
                       QJsonArray list;
                       for (const SwitcherBinding& b : accepted.bindings)
                           list.append(b.toJson());
                       printJson(QJsonObject{{QStringLiteral("accepted"), list}});
                   },
                   [](const bindingproposal::Duplicate& duplicate) {
                       printJson(QJsonObject{{QStringLiteral("duplicate"), duplicate.existing.toJson()}});
                   },
                   [](const bindingproposal::RejectedNoModifier&) { printJson(QStringLiteral("rejectedNoModifier")); },
                   [](const bindingproposal::RejectedReservedBySystem&) {
                       printJson(QStringLiteral("rejectedReservedBySystem"));
                   },
               },
               verdict);
    return 0;
}

// ---- settings

int settings(const QStringList& a)
{
    QStringList args = a;
    bool missing = false;
    const auto decodeText = switcherTakeOption(args, "--decode", missing);
    const bool raw = takeFlag(args, "--raw");
    if (missing || !args.isEmpty())
        return switcherFail(QStringLiteral("settings takes [--decode JSON] [--raw]"));
    SwitcherSettings record;
    if (decodeText) {
        const auto decoded = json::decodeBytes<SwitcherSettings>(decodeText->toUtf8());
        if (!decoded)
            return switcherFail(QStringLiteral("JSON: ") + decoded.error().description);
        record = *decoded;
    } else {
        record = qv::RerurSettings::settingsStore()->load(SwitcherSettings::key(), SwitcherSettings{});
    }
    printJson(raw ? record.toJson() : record.validated().toJson());
    return 0;
}

// ---- the module on the display

/// Reports the switcher panel's showing and hiding as the window system sees them.
class PanelWatcher final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
            return false;
        auto* panel = qobject_cast<SwitcherPanel*>(watched);
        if (!panel)
            return false;
        if (event->type() == QEvent::Hide) {
            printJson(QJsonObject{{QStringLiteral("panel"), QStringLiteral("hidden")}});
            return false;
        }
        const QRect frame = panel->geometry();
        const auto* grid = panel->findChild<qv::ui::WindowThumbnailGrid*>();
        printJson(QJsonObject{
            {QStringLiteral("panel"),
             json::orderedObject(
                 {{QStringLiteral("shown"), QJsonArray{frame.x(), frame.y(), frame.width(), frame.height()}},
                  {QStringLiteral("cells"), grid ? qint64(grid->cells().size()) : 0}})}});
        return false;
    }
};

int runModule(const QStringList& a)
{
    QStringList args = a;
    bool missing = false;
    const auto delayText = switcherTakeOption(args, "--panel-delay-ms", missing);
    if (missing || !args.isEmpty())
        return switcherFail(QStringLiteral("run takes [--panel-delay-ms N]"));
    std::chrono::milliseconds delay = SwitcherModule::defaultPanelDelay;
    if (delayText) {
        bool ok = false;
        const qint64 ms = delayText->toLongLong(&ok);
        if (!ok || ms < 0 || ms > 60000)
            return switcherFail(QStringLiteral("--panel-delay-ms: 0 ... 60000"));
        delay = std::chrono::milliseconds(ms);
    }

    const std::unique_ptr<qvctl::ModuleHost> host = qvctl::ModuleHost::create(qv::RerurSettings::settingsStore());
    if (!host)
        return switcherFail(QStringLiteral("no display"));
    const qv::agent::ModuleServices& services = host->services();
    host->start();

    // Refusals come from the tap thread; they are printed from the main thread with the rest.
    auto refused = [](const SwitcherBinding& binding) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [value = binding.toJson()] {
                printJson(QJsonObject{{QStringLiteral("capture"), QJsonObject{{QStringLiteral("refused"), value}}}});
            },
            Qt::QueuedConnection);
    };
    auto capture = std::make_unique<EventTapCapture>(systemPortReporting(refused));
    auto captureEvent = [](const QJsonValue& value) { printJson(QJsonObject{{QStringLiteral("capture"), value}}); };
    QObject::connect(capture.get(), &HotkeyCapturing::hotkeyPressed, capture.get(),
                     [captureEvent](const SwitcherBinding& b) {
                         captureEvent(QJsonObject{{QStringLiteral("hotkey"), b.toJson()}});
                     });
    QObject::connect(capture.get(), &HotkeyCapturing::modifierReleased, capture.get(),
                     [captureEvent] { captureEvent(QStringLiteral("release")); });
    QObject::connect(capture.get(), &HotkeyCapturing::escapePressed, capture.get(),
                     [captureEvent] { captureEvent(QStringLiteral("escape")); });
    QObject::connect(capture.get(), &HotkeyCapturing::excessiveTimeouts, capture.get(), [captureEvent](qint64 count) {
        captureEvent(QJsonObject{{QStringLiteral("timeouts"), count}});
    });

    std::shared_ptr<SwitcherModule> module = makeSwitcherModule(services, delay, std::move(capture));
    QObject::connect(module.get(), &SwitcherModule::sessionOutput, module.get(), [](const SessionOutput& output) {
        printJson(QJsonObject{{QStringLiteral("output"), outputJson(output)}});
    });
    QObject::connect(module.get(), &SwitcherModule::activated, module.get(), [](const SwitcherEntry& entry) {
        printJson(QJsonObject{{QStringLiteral("activated"), entryJson(entry)}});
    });
    QObject::connect(module.get(), &SwitcherModule::thumbnailsApplied, module.get(), [](qsizetype count) {
        printJson(QJsonObject{{QStringLiteral("thumbnails"), qint64(count)}});
    });
    PanelWatcher watcher;
    QCoreApplication::instance()->installEventFilter(&watcher);
    if (const auto started = module->start(); !started) {
        printJson(QJsonObject{{QStringLiteral("startFailed"), started.error().message}});
        return 1;
    }
    err(QStringLiteral("running"));
    const int status = QCoreApplication::exec();
    module->stop();
    return status;
}

const Verb kSwitcherVerbs[] = {
    {"entries",
     "WINDOWS [--snapshots SNAPSHOTS] [--mode windows|applications] [--options OPTIONS]   [ENTRY...]: the mode's "
     "entries of the windows",
     entries},
    {"session", "SCRIPT.json   replays a session, one line per step: {\"output\", \"state\"}", session},
    {"decide", "KEY MODS [--bindings BINDINGS]   {\"consume\": BINDING} or \"passThrough\"", decide},
    {"release", "PREVIOUS CURRENT WATCHING   true or false", release},
    {"watched", "BINDING   the modifiers whose release ends the session", watched},
    {"escape", "KEY MODS --open|--closed   true or false", escape},
    {"settings", "[--decode JSON] [--raw]   the record, validated unless --raw", settings},
    {"tap", "[--bindings BINDINGS]   the keyboard capture on the display, until killed", switcherTap},
    {"propose",
     "KEY MODS --replacing BINDING [--bindings BINDINGS]   the shortcut recorder's verdict: {\"accepted\": BINDINGS}, "
     "{\"duplicate\": BINDING}, \"rejectedNoModifier\" or \"rejectedReservedBySystem\"",
     proposeBinding},
    {"run", "[--panel-delay-ms N]   the switcher module on the display, one line per event, until killed", runModule},
};

}  // namespace

Subcommand switcherSubcommand()
{
    return {"switcher",
            "the keyboard switcher's entries, sessions, key decisions, settings record and keyboard capture in compact "
            "JSON (formats: SwitcherCommands.cpp)",
            {kSwitcherVerbs}};
}

}  // namespace qvctl
