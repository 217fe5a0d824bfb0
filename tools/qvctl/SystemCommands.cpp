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

}  // namespace

// system-setting apply ID [--hold] | restore ID | restore-all | applied
// Works on the shared suite domain and the desktop's GSettings. Output: "applied", "restored", the applied
// ids one per line, or the error ("notPermitted", "originalUnavailable", exit 1). --hold keeps the process
// running after it printed until stdin closes.
int systemSetting(const QStringList& args)
{
    const QString action = args.value(0);
    const auto settings = qv::RerurSettings::settingsStore();
    qv::DirectSystemSettingController controller(std::make_shared<qv::platform::GSettingsDomainDefaults>(), *settings);
    const auto settingNamed = [](const QString& id) -> std::optional<qv::SystemSetting> {
        for (const auto& s : qv::DirectSystemSettingController::knownSettings()) {
            if (s.id == id)
                return s;
        }
        return std::nullopt;
    };
    if ((action == QLatin1String("apply") || action == QLatin1String("restore")) && args.size() >= 2) {
        auto setting = settingNamed(args[1]);
        if (!setting)
            setting = qv::SystemSetting{args[1], {}, {}, {}, std::nullopt};
        const auto result =
            action == QLatin1String("apply") ? controller.apply(*setting) : controller.restore(*setting);
        if (!result) {
            out(errorText(result.error()));
            return 1;
        }
        out(action == QLatin1String("apply") ? QStringLiteral("applied") : QStringLiteral("restored"));
        if (args.contains(QStringLiteral("--hold")))
            holdUntilStdinCloses();
        return 0;
    }
    if (action == QLatin1String("restore-all")) {
        const auto result = controller.restoreAll();
        if (!result) {
            out(errorText(result.error()));
            return 1;
        }
        out(QStringLiteral("restored"));
        return 0;
    }
    if (action == QLatin1String("applied")) {
        for (const auto& s : controller.applied())
            out(s.id);
        return 0;
    }
    err(QStringLiteral("usage: qvctl system-setting apply ID [--hold] | restore ID | restore-all | applied"));
    return 2;
}

// dock list | pin APP JSON | unpin APP JSON, JSON = the satellite locations as for "satellite".
// list prints the favourites one per line, or "unreadable" (exit 1).
int dock(const QStringList& args)
{
    static const QStringList geometryVerbs{QStringLiteral("edge"), QStringLiteral("screen"), QStringLiteral("icon-at")};
    if (geometryVerbs.contains(args.value(0)))
        return dockGeometry(args);
    if (const auto previews = dockPreview(args))
        return *previews;
    if (const auto reader = dockReader(args))
        return *reader;
    if (const auto module = dockModule(args))
        return *module;
    auto store = std::make_shared<qv::platform::SystemDockPreferences>();
    if (args.value(0) == QLatin1String("list") && args.size() == 1) {
        const auto apps = store->persistentApps();
        if (!apps) {
            out(QStringLiteral("unreadable"));
            return 1;
        }
        for (const QString& app : *apps)
            out(app);
        return 0;
    }
    const qv::SatelliteDescriptor* d = descriptorNamed(args.value(1));
    const auto parsed = qv::json::parse(args.value(2).toUtf8());
    if ((args.value(0) != QLatin1String("pin") && args.value(0) != QLatin1String("unpin")) || !d || !parsed
        || !parsed->isObject()) {
        err(QStringLiteral("usage: qvctl dock list | pin APP JSON | unpin APP JSON"));
        return 2;
    }
    const QJsonObject o = parsed->toObject();
    const qv::SatelliteLocations l{
        o.value(QLatin1String("embeddedRoot")).toString(), o.value(QLatin1String("systemRoot")).toString(),
        o.value(QLatin1String("userRoot")).toString(), o.value(QLatin1String("applicationsFolder")).toString()};
    qv::SystemDockPinner pinner(store, [l](const qv::SatelliteDescriptor& descriptor) -> std::optional<QString> {
        const auto copy = qv::SatelliteInstaller::installedCopy(descriptor, l);
        return copy ? std::optional(copy->location) : std::nullopt;
    });
    if (args[0] == QLatin1String("pin"))
        pinner.pin(*d);
    else
        pinner.unpin(*d);
    out(QStringLiteral("done"));
    return 0;
}

}  // namespace qvctl
