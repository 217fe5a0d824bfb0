#include <QJsonObject>

#include "BadInput.h"
#include "Commands.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Satellites/SatelliteDescriptor.h"
#include "QuorvelleCore/Satellites/SatelliteInstaller.h"

namespace qvctl {

namespace {

QString kindText(qv::SatelliteInstallError::Kind kind)
{
    using K = qv::SatelliteInstallError::Kind;
    switch (kind) {
    case K::embeddedCopyMissing:
        return QStringLiteral("embeddedCopyMissing");
    case K::installFailed:
        return QStringLiteral("installFailed");
    case K::removalFailed:
        return QStringLiteral("removalFailed");
    case K::stillRunning:
        return QStringLiteral("stillRunning");
    case K::launchFailed:
        return QStringLiteral("launchFailed");
    }
    return {};
}

QString planText(const qv::InstallPlan& plan)
{
    switch (plan.kind) {
    case qv::InstallPlan::Kind::install:
        return QStringLiteral("install ") + plan.location;
    case qv::InstallPlan::Kind::update:
        return QStringLiteral("update ") + plan.location;
    case qv::InstallPlan::Kind::alreadyCurrent:
        return QStringLiteral("alreadyCurrent ") + plan.location;
    }
    return {};
}

}  // namespace

// satellite plan|install|installed JSON, JSON = {"app": "explorer"|"notes"|"paint", "embeddedRoot": DIR,
// "systemRoot": DIR, "userRoot": DIR, "applicationsFolder": DIR}.
// Output: plan "install|update|alreadyCurrent PATH"; install "installed"; installed "PATH VERSION" or "none";
// a failure prints "<error kind> <name>" and exits 1.
namespace {

// The satellite of JSON, or a wrong line.
struct SatelliteArgument {
    const qv::SatelliteDescriptor* descriptor;
    qv::SatelliteLocations locations;
};

SatelliteArgument satelliteArgument(const QStringList& args)
{
    if (args.size() != 1)
        wrongLine();
    const auto parsed = qv::json::parse(args[0].toUtf8());
    if (!parsed || !parsed->isObject())
        bad(QStringLiteral("JSON object expected"));
    const QJsonObject o = parsed->toObject();
    const QString app = o.value(QLatin1String("app")).toString();
    const qv::SatelliteDescriptor* d = app == QLatin1String("explorer") ? &qv::SatelliteDescriptor::explorer()
                                       : app == QLatin1String("notes")  ? &qv::SatelliteDescriptor::notes()
                                       : app == QLatin1String("paint")  ? &qv::SatelliteDescriptor::paint()
                                                                        : nullptr;
    if (!d)
        bad(QStringLiteral("unknown app '%1'").arg(app));
    return {d,
            {o.value(QLatin1String("embeddedRoot")).toString(), o.value(QLatin1String("systemRoot")).toString(),
             o.value(QLatin1String("userRoot")).toString(), o.value(QLatin1String("applicationsFolder")).toString()}};
}

int satellitePlan(const QStringList& args)
{
    const SatelliteArgument a = satelliteArgument(args);
    const auto plan = qv::SatelliteInstaller::currentPlan(*a.descriptor, a.locations);
    if (!plan) {
        out(kindText(plan.error().kind) + u' ' + plan.error().name);
        return 1;
    }
    out(planText(*plan));
    return 0;
}

int satelliteInstall(const QStringList& args)
{
    const SatelliteArgument a = satelliteArgument(args);
    const auto installed = qv::SatelliteInstaller::performInstall(*a.descriptor, a.locations);
    if (!installed) {
        out(kindText(installed.error().kind) + u' ' + installed.error().name);
        return 1;
    }
    out(QStringLiteral("installed"));
    return 0;
}

int satelliteInstalled(const QStringList& args)
{
    const SatelliteArgument a = satelliteArgument(args);
    const auto copy = qv::SatelliteInstaller::installedCopy(*a.descriptor, a.locations);
    out(copy ? copy->location + u' ' + copy->version.version : QStringLiteral("none"));
    return 0;
}

const Verb kSatelliteVerbs[] = {
    {"plan", "JSON   \"install|update|alreadyCurrent PATH\"; a failure prints \"<error kind> <name>\", exit 1",
     satellitePlan},
    {"install", "JSON   \"installed\"; a failure prints \"<error kind> <name>\", exit 1", satelliteInstall},
    {"installed", "JSON   \"PATH VERSION\" or \"none\"", satelliteInstalled},
};

}  // namespace

Subcommand satelliteSubcommand()
{
    return {"satellite",
            "install plans and copies of {\"app\",\"embeddedRoot\",\"systemRoot\",\"userRoot\",\"applicationsFolder\"}",
            {kSatelliteVerbs}};
}

}  // namespace qvctl
