#include <cstdio>

#include <QJsonObject>

#include "Commands.h"
#include "PlatformGSettings/GSettingsDomainDefaults.h"
#include "PlatformGSettings/SystemDockPreferences.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Satellites/SatelliteInstaller.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/System/DirectSystemSettingController.h"
#include "QuorvelleCore/System/SystemDockPinner.h"

namespace qvctl {

namespace {

QString errorText(qv::SystemSettingError e)
{
    return e == qv::SystemSettingError::notPermitted ? QStringLiteral("notPermitted")
                                                     : QStringLiteral("originalUnavailable");
}

// Keeps the process alive until stdin closes, so a test can end it however it likes.
void holdUntilStdinCloses()
{
    char buffer[256];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {}
}

const qv::SatelliteDescriptor* descriptorNamed(const QString& app)
{
    if (app == QLatin1String("explorer"))
        return &qv::SatelliteDescriptor::explorer();
    if (app == QLatin1String("notes"))
        return &qv::SatelliteDescriptor::notes();
    if (app == QLatin1String("paint"))
        return &qv::SatelliteDescriptor::paint();
    return nullptr;
}

int systemSettingChange(const QStringList& args, bool apply)
{
    if (args.isEmpty() || (args.size() == 2 && args[1] != QLatin1String("--hold")) || args.size() > 2)
        return wrongLine();
    const auto settings = qv::RerurSettings::settingsStore();
    qv::DirectSystemSettingController controller(std::make_shared<qv::platform::GSettingsDomainDefaults>(), *settings);
    std::optional<qv::SystemSetting> setting;
    for (const auto& s : qv::DirectSystemSettingController::knownSettings())
        if (s.id == args[0])
            setting = s;
    if (!setting)
        setting = qv::SystemSetting{args[0], {}, {}, {}, std::nullopt};
    const auto result = apply ? controller.apply(*setting) : controller.restore(*setting);
    if (!result) {
        out(errorText(result.error()));
        return 1;
    }
    out(apply ? QStringLiteral("applied") : QStringLiteral("restored"));
    if (args.size() == 2)
        holdUntilStdinCloses();
    return 0;
}

int systemSettingRestoreAll(const QStringList& args)
{
    if (!args.isEmpty())
        return wrongLine();
    const auto settings = qv::RerurSettings::settingsStore();
    qv::DirectSystemSettingController controller(std::make_shared<qv::platform::GSettingsDomainDefaults>(), *settings);
    const auto result = controller.restoreAll();
    if (!result) {
        out(errorText(result.error()));
        return 1;
    }
    out(QStringLiteral("restored"));
    return 0;
}

int systemSettingApplied(const QStringList& args)
{
    if (!args.isEmpty())
        return wrongLine();
    const auto settings = qv::RerurSettings::settingsStore();
    qv::DirectSystemSettingController controller(std::make_shared<qv::platform::GSettingsDomainDefaults>(), *settings);
    for (const auto& s : controller.applied())
        out(s.id);
    return 0;
}

int dockList(const QStringList& args)
{
    if (!args.isEmpty())
        return wrongLine();
    const auto apps = std::make_shared<qv::platform::SystemDockPreferences>()->persistentApps();
    if (!apps) {
        out(QStringLiteral("unreadable"));
        return 1;
    }
    for (const QString& app : *apps)
        out(app);
    return 0;
}

int dockPin(const QStringList& args, bool pin)
{
    const qv::SatelliteDescriptor* d = descriptorNamed(args.value(0));
    const auto parsed = qv::json::parse(args.value(1).toUtf8());
    if (args.size() != 2 || !d || !parsed || !parsed->isObject())
        return wrongLine();
    const QJsonObject o = parsed->toObject();
    const qv::SatelliteLocations l{
        o.value(QLatin1String("embeddedRoot")).toString(), o.value(QLatin1String("systemRoot")).toString(),
        o.value(QLatin1String("userRoot")).toString(), o.value(QLatin1String("applicationsFolder")).toString()};
    qv::SystemDockPinner pinner(std::make_shared<qv::platform::SystemDockPreferences>(),
                                [l](const qv::SatelliteDescriptor& descriptor) -> std::optional<QString> {
                                    const auto copy = qv::SatelliteInstaller::installedCopy(descriptor, l);
                                    return copy ? std::optional(copy->location) : std::nullopt;
                                });
    if (pin)
        pinner.pin(*d);
    else
        pinner.unpin(*d);
    out(QStringLiteral("done"));
    return 0;
}

// Works on the shared suite domain and the desktop's GSettings; --hold keeps the process running after it printed
// until stdin closes.
const Verb kSystemSettingVerbs[] = {
    {"apply", "ID [--hold]   \"applied\", or the error (notPermitted, originalUnavailable) and exit 1",
     [](const QStringList& args) { return systemSettingChange(args, true); }},
    {"restore", "ID [--hold]   \"restored\", or the error and exit 1",
     [](const QStringList& args) { return systemSettingChange(args, false); }},
    {"restore-all", "   \"restored\", or the error and exit 1", systemSettingRestoreAll},
    {"applied", "   the applied ids, one a line", systemSettingApplied},
};

// The favourites; JSON is the satellite locations as for `satellite`.
const Verb kDockFavouriteVerbs[] = {
    {"list", "   the favourites one a line, or \"unreadable\" (exit 1)", dockList},
    {"pin", "APP JSON   pins the installed copy, then \"done\"",
     [](const QStringList& args) { return dockPin(args, true); }},
    {"unpin", "APP JSON   unpins it, then \"done\"", [](const QStringList& args) { return dockPin(args, false); }},
};

}  // namespace

Subcommand systemSettingSubcommand()
{
    return {"system-setting", "system settings changed and restored", {kSystemSettingVerbs}};
}

Subcommand dockSubcommand()
{
    return {"dock",
            "the dock's favourites, the Dock reader's geometry, the Dock previews' decisions, the taskbar read as a "
            "Dock and the previews module",
            {kDockFavouriteVerbs, dockGeometryVerbs(), dockPreviewVerbs(), dockReaderVerbs(), dockModuleVerbs()}};
}

}  // namespace qvctl
